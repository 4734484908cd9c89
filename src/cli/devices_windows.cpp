/*
 * Prints each COM port on one line of standard output, its name followed by whichever of USB ids,
 * FTDI mark and description apply to it.
 */
#include <cstdio>
#include <iostream>

#include "backends/com_ports.h"
#include "cli/devices.h"
#include "cli/messages.h"

namespace vem::cli {
namespace {

std::string usb_ids(const ComPortInfo& port) {
  // Vendor 0 means no USB ids, so nothing is added; 0x403 with 0x6001 gives "USB 0403:6001".
  if (port.vendor == 0) return {};
  char ids[32];
  std::snprintf(ids, sizeof ids, "  USB %04x:%04x", port.vendor, port.product);
  return ids;
}

}  // namespace

// The COM ports this machine shows, the recorder's FTDI chips first.
void list_devices() {
  std::string error;
  const auto ports = list_com_ports(error);
  if (ports.empty()) {
    std::cout << subst(_("COM ports: none seen (%s)"), {error}) << "\n";
    return;
  }
  std::cout << _("COM ports (--device COMn):") << "\n";
  for (const ComPortInfo& port : ports) {
    std::cout << "  " << port.name << usb_ids(port);
    if (port.vendor == kFtdiVendor) std::cout << "  FTDI";
    if (!port.description.empty()) std::cout << "  \"" << port.description << "\"";
    std::cout << "\n";
  }
}

}  // namespace vem::cli
