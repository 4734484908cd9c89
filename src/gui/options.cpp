/*
 * Turns the command line into an Options value, without printing or ending the program. One pass
 * tests vemlink's own options first, then two tables of Qt's names, whose arguments are only
 * stepped over because QApplication is given argv itself. The first argument that cannot be read
 * leaves its message in error and ends the pass, with the fields set so far kept.
 */
#include "gui/options.h"

#include <algorithm>
#include <string_view>

namespace vem::gui {
namespace {

// The options Qt's application objects read from the line, with one dash or two.
constexpr std::string_view kQtWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                             "qwindowgeometry", "qwindowicon", "qwindowtitle", "geometry",
                                             "display", "title", "name", "session", "style", "stylesheet",
                                             "visual", "qmljsdebugger"};
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

template <std::size_t N>
bool among(const std::string_view (&names)[N], std::string_view name) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  const std::string prefix = "--device=";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Qt's own, as "-name", "--name" or "-name=value".
    std::string qt = a.rfind("--", 0) == 0 ? a.substr(2) : a.rfind('-', 0) == 0 ? a.substr(1) : std::string();
    const bool qt_inline = qt.find('=') != std::string::npos;
    // "-platform=xcb" is cut to "platform" for the table lookup.
    if (qt_inline) qt.erase(qt.find('='));
    if (a == "--help" || a == "-h") {
      // Reading goes on, and main tests help before error: "--help --bad" still shows the help,
      // while "--bad --help" is refused.
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--device") {
      // The end test must come first, as args[i + 1] would lie outside the vector.
      if (i + 1 == args.size() || args[i + 1].empty()) {
        o.error = "--device needs a SPEC";
        return o;
      }
      // Steps past SPEC so that it is not read as an option; a repeated --device replaces the
      // earlier one.
      o.device = args[++i];
    } else if (a.rfind(prefix, 0) == 0) {
      o.device = a.substr(prefix.size());
      if (o.device.empty()) {
        o.error = "--device needs a SPEC";
        return o;
      }
    } else if (!qt.empty() && among(kQtWithValue, qt)) {
      if (!qt_inline && i + 1 == args.size()) {
        o.error = "option '" + a + "' needs a value";
        return o;
      }
      // The next argument is the value even with a dash in front: "-title --help" asks for no
      // help.
      if (!qt_inline) ++i;
      // Once set it stays set, whatever Qt options follow.
      o.platform_given = o.platform_given || qt == "platform";
    } else if (!qt.empty() && !qt_inline && among(kQtFlags, qt)) {
      // Qt takes it.
    } else if (a.size() > 1 && a[0] == '-') {
      // A flag given a value, such as "-reverse=1", ends here too; a lone "-" goes to the next
      // branch.
      o.error = "unknown option '" + a + "'";
      return o;
    } else {
      o.error = "unexpected argument '" + a + "' (vemlink takes options only)";
      return o;
    }
  }
  return o;
}

std::string help_text() {
  return "Usage: vemlink [--device SPEC] [Qt options]\n"
         "The window of the VEM-001 digital recorder's PC link.\n"
         "\n"
         "Options:\n"
         "  --device SPEC   the device to open (default: $VEM_DEVICE, else ftdi:0):\n"
         "                    ftdi[:INDEX]            the INDEX-th FTDI device through libftdi\n"
         "                    /dev/ttyUSB0 (a path)   a serial tty or a pseudo-terminal\n"
         "                    emu:CARD.img[,DISK.img] the recorder emulator on image files\n"
         "  -h, --help      show this text and end\n"
         "      --version   show the version and end\n"
         "Qt's own options (-platform NAME, -style NAME, -reverse, ...) are passed to Qt.\n"
         "\n"
         "Exit status: 0 after EXIT, 1 when the window could not start, 2 for a refused command line.\n";
}

}  // namespace vem::gui
