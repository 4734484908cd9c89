/*
 * Prints one line per FTDI device to standard output, led by the index to give as ftdi:INDEX; the
 * scan's error text is shown only when the list came back empty.
 */
#include <iostream>

#include "backends/ftdi_driver.h"
#include "cli/devices.h"
#include "cli/messages.h"

namespace vem::cli {

// The FTDI devices this machine shows, numbered as ftdi:INDEX counts them.
void list_devices() {
  std::string error;
  const auto devices = list_ftdi_devices(error);
  if (devices.empty()) {
    std::cout << (error.empty() ? std::string(_("FTDI devices: none seen"))
                                : subst(_("FTDI devices: none seen (%s)"), {error}))
              << "\n";
    return;
  }
  std::cout << _("FTDI devices (--device ftdi:INDEX):") << "\n";
  for (const auto& d : devices) {
    std::cout << "  " << d.index << "  ";
    // A device with a problem keeps its line and index, the problem replacing serial and
    // description.
    if (d.problem.empty())
      std::cout << subst(_("serial %s"), {d.serial.empty() ? "-" : d.serial}) << "  \"" << d.description << "\"\n";
    else
      std::cout << d.problem << "\n";
  }
}

}  // namespace vem::cli
