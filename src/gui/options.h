#pragma once
// vemlink's command line: --device SPEC, --help, --version, and the options Qt reads itself
// (-platform, -style, ...). Anything else is refused.

#include <string>
#include <vector>

namespace vem::gui {

struct Options {
  std::string device;  // empty: VEM_DEVICE, else ftdi:0
  bool help = false;
  bool version = false;
  bool platform_given = false;  // -platform: Qt is told where to show the window
  std::string error;            // why the line could not be read; empty when it could
};

Options parse_options(const std::vector<std::string>& args);  // without the program name
std::string help_text();

}  // namespace vem::gui
