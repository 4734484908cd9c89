#pragma once
// The devices --device can name on this platform, as `vemctl devices` and `vemctl status` list
// them: the FTDI devices libftdi sees (devices_linux.cpp), or the COM ports (devices_windows.cpp).

namespace vem::cli {

void list_devices();

}  // namespace vem::cli
