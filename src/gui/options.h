#pragma once
// vemlink's command line: --device SPEC and --help. Everything else is left to Qt, which takes
// its own options (-platform, -style, ...).

#include <string>
#include <vector>

namespace vem::gui {

struct Options {
  std::string device;  // empty: VEM_DEVICE, else ftdi:0
  bool help = false;
  std::string error;   // why the line could not be read; empty when it could
};

Options parse_options(const std::vector<std::string>& args);  // without the program name
std::string help_text();

}  // namespace vem::gui
