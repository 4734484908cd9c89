#include "backends/com_ports.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vem {
namespace {

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// The number of "COMn", 0 when the name is not one (COM0 is no port).
unsigned port_number(std::string_view name) {
  if (name.size() < 4 || !same_letters(name.substr(0, 3), "COM")) return 0;
  unsigned n = 0;
  const char* end = name.data() + name.size();
  const auto [at, ec] = std::from_chars(name.data() + 3, end, n);
  return ec == std::errc() && at == end && name[3] != '0' && n <= 255 ? n : 0;
}

// The hexadecimal id after `key` ("VID_", "PID_") up to the next separator.
std::uint16_t id_after(std::string_view id, std::string_view key) {
  for (std::size_t at = 0; at + key.size() + 4 <= id.size(); ++at) {
    if (!same_letters(id.substr(at, key.size()), key)) continue;
    std::uint16_t v = 0;
    const char* from = id.data() + at + key.size();
    const auto [end, ec] = std::from_chars(from, from + 4, v, 16);
    if (ec == std::errc() && end == from + 4) return v;
  }
  return 0;
}

}  // namespace

std::optional<std::string> com_port_path(std::string_view spec) {
  constexpr std::string_view kDevicePrefix = "\\\\.\\";
  if (spec.starts_with(kDevicePrefix)) spec.remove_prefix(kDevicePrefix.size());
  const unsigned n = port_number(spec);
  if (n == 0) return std::nullopt;
  return std::string(kDevicePrefix) + "COM" + std::to_string(n);
}

void order_com_ports(std::vector<ComPortInfo>& ports) {
  std::stable_sort(ports.begin(), ports.end(), [](const ComPortInfo& a, const ComPortInfo& b) {
    const bool a_ftdi = a.vendor == kFtdiVendor, b_ftdi = b.vendor == kFtdiVendor;
    if (a_ftdi != b_ftdi) return a_ftdi;
    return port_number(a.name) < port_number(b.name);
  });
}

void read_usb_ids(std::string_view hardware_id, ComPortInfo& port) {
  port.vendor = id_after(hardware_id, "VID_");
  port.product = id_after(hardware_id, "PID_");
  if (port.vendor == 0 || port.product == 0) port.vendor = port.product = 0;
}

}  // namespace vem
