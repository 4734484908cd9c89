#pragma once
// The part of make_driver that differs by platform: make_driver_linux.cpp (the emulator, libftdi,
// tty paths) or make_driver_windows.cpp (COM ports).

#include <memory>
#include <string_view>

#include "link/driver.h"
#include "model/reason.h"

namespace vem {

// The backend a device name of this platform names, or null when it names none.
std::unique_ptr<Driver> platform_driver(std::string_view spec);

// The device names this platform knows, for the message about one it does not.
extern const char* const kPlatformSpecs;

// The device used when neither --device nor VEM_DEVICE names one.
std::string default_device_spec();

// A driver whose open() fails, saying why: "device \"SPEC\": WHY".
std::unique_ptr<Driver> unusable_driver(std::string_view spec, Reason why);

}  // namespace vem
