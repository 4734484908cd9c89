// The Windows backend: a COM port; "ftdi" (the default) is the first FTDI port Windows shows.

#include <memory>
#include <string>

#include "backends/com_driver.h"
#include "backends/com_ports.h"
#include "backends/platform_driver.h"

namespace vem {

const char* const kPlatformSpecs = "a COM port such as COM5 or \\\\.\\COM12, or ftdi for the first FTDI port; "
                                  "vemctl devices lists them";

std::string default_device_spec() { return "ftdi"; }

std::unique_ptr<Driver> platform_driver(std::string_view spec) {
  // The ports are listed anew on each call, so "ftdi" can name another port after devices change.
  // The search ends at the first match in the order list_com_ports() returns.
  if (spec == "ftdi") {
    std::string error;
    for (const ComPortInfo& port : list_com_ports(error))
      if (port.vendor == kFtdiVendor) return platform_driver(port.name);
    return unusable_driver(spec, "Windows shows no FTDI COM port: name the recorder's port with --device COMn "
                                 "(vemctl devices lists them)");
  }
  // A port found above comes through here too, by the recursive call with its name. A name that
  // yields no path gives null, which make_driver() turns into its message about unknown names.
  if (auto path = com_port_path(spec)) return std::make_unique<ComDriver>(std::move(*path));
  return nullptr;
}

}  // namespace vem
