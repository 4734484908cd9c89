#include "gui/options.h"

namespace vem::gui {

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  const std::string prefix = "--device=";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--device") {
      if (i + 1 == args.size() || args[i + 1].empty()) {
        o.error = "--device needs a SPEC";
        return o;
      }
      o.device = args[++i];
    } else if (a.rfind(prefix, 0) == 0) {
      o.device = a.substr(prefix.size());
      if (o.device.empty()) {
        o.error = "--device needs a SPEC";
        return o;
      }
    }
  }
  return o;
}

std::string help_text() {
  return "Usage: vemlink [--device SPEC] [Qt options]\n"
         "The window of the VEM-001 digital recorder's PC link.\n"
         "\n"
         "  --device SPEC   the device to open (default: $VEM_DEVICE, else ftdi:0):\n"
         "                    ftdi[:INDEX]            the INDEX-th FTDI device through libftdi\n"
         "                    /dev/ttyUSB0 (a path)   a serial tty or a pseudo-terminal\n"
         "                    emu:CARD.img[,DISK.img] the recorder emulator on image files\n"
         "  -h, --help      show this text and end\n";
}

}  // namespace vem::gui
