#pragma once
// Windows' serial ports as --device names them: "COM5", "com5" or "\\.\COM12", opened as
// \\.\COMn (the only form that reaches the ports above COM9); and the ports a machine shows, with
// the USB device behind each where Windows tells it, the recorder's FTDI chips first.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vem {

// The path CreateFile opens for a COM port's device name (COM5, \\.\COM12), or nothing when the
// name is no COM port's.
std::optional<std::string> com_port_path(std::string_view spec);

struct ComPortInfo {
  std::string name;         // "COM5"
  std::string description;  // Windows' friendly name, "USB Serial Port (COM5)"
  std::uint16_t vendor = 0;   // USB vendor and product id, 0 where the port is not on USB
  std::uint16_t product = 0;
};

constexpr std::uint16_t kFtdiVendor = 0x0403;

// FTDI ports first, then the others; each group by port number.
void order_com_ports(std::vector<ComPortInfo>& ports);

// The vendor and product of a hardware id such as "FTDIBUS\VID_0403+PID_6001+A1B2C3\0000" or
// "USB\VID_0403&PID_6001&REV_0600"; zeros where it names none.
void read_usb_ids(std::string_view hardware_id, ComPortInfo& port);

// The COM ports this machine shows (SetupAPI), ordered; error says why none could be listed.
std::vector<ComPortInfo> list_com_ports(std::string& error);

}  // namespace vem
