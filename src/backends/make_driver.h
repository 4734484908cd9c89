#pragma once
// Choosing a backend for the Driver port from the device name --device gives.

#include <memory>
#include <string>
#include <string_view>

#include "link/driver.h"

namespace vem {

// The device a front end uses: the --device SPEC, else VEM_DEVICE, else "ftdi:0".
std::string resolve_device_spec(std::string_view flag_value);

// Builds the backend a device name names (not yet opened):
//   emu:CARD.img[,DISK.img]  the recorder emulator in this process, on image files
//   /dev/tty... (any path)   a tty: the kernel's FTDI serial driver, or a pseudo-terminal
//   ftdi[:INDEX]             the INDEX-th FTDI device through libftdi
// An unusable device name gives a driver whose open() fails with the reason in last_error().
std::unique_ptr<Driver> make_driver(std::string_view spec);

}  // namespace vem
