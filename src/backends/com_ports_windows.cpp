// The COM ports Windows shows: SetupAPI's devices of the Ports class with their port name,
// friendly name and hardware id; then any COMn of the DOS device names that it did not list.

#include <windows.h>
// clang-format off
#include <initguid.h>
#include <devguid.h>
// clang-format on
#include <setupapi.h>

#include <algorithm>

#include "backends/com_ports.h"
#include "base/wide_text.h"

namespace vem {
namespace {

// A registry property of a device as text (the first string of a list), empty when it has none.
std::wstring device_property(HDEVINFO set, SP_DEVINFO_DATA& dev, DWORD property) {
  wchar_t buf[512] = {};
  if (!::SetupDiGetDeviceRegistryPropertyW(set, &dev, property, nullptr, reinterpret_cast<BYTE*>(buf),
                                           sizeof buf - sizeof(wchar_t), nullptr))
    return {};
  return buf;
}

std::wstring port_name(HDEVINFO set, SP_DEVINFO_DATA& dev) {
  HKEY key = ::SetupDiOpenDevRegKey(set, &dev, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE) return {};
  wchar_t buf[64] = {};
  DWORD size = sizeof buf - sizeof(wchar_t);
  DWORD type = 0;
  const bool ok = ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) ==
                      ERROR_SUCCESS &&
                  type == REG_SZ;
  ::RegCloseKey(key);
  return ok ? buf : L"";
}

void add_setupapi_ports(std::vector<ComPortInfo>& ports) {
  HDEVINFO set = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return;
  SP_DEVINFO_DATA dev{};
  dev.cbSize = sizeof dev;
  for (DWORD i = 0; ::SetupDiEnumDeviceInfo(set, i, &dev); ++i) {
    ComPortInfo port;
    port.name = utf8_of(port_name(set, dev));
    if (!com_port_path(port.name)) continue;  // a printer port, or no name
    port.description = utf8_of(device_property(set, dev, SPDRP_FRIENDLYNAME));
    read_usb_ids(utf8_of(device_property(set, dev, SPDRP_HARDWAREID)), port);
    ports.push_back(std::move(port));
  }
  ::SetupDiDestroyDeviceInfoList(set);
}

// The COM ports the DOS device names hold (Wine maps its ports there, without devices behind them).
std::vector<std::string> dos_com_ports() {
  constexpr unsigned kLastPort = 255;
  std::vector<std::string> names;
  for (unsigned n = 1; n <= kLastPort; ++n) {
    wchar_t target[512];
    const std::string name = "COM" + std::to_string(n);
    if (::QueryDosDeviceW(wide_of(name).c_str(), target, 512) != 0) names.push_back(name);
  }
  return names;
}

}  // namespace

std::vector<ComPortInfo> list_com_ports(std::string& error) {
  std::vector<ComPortInfo> ports;
  add_setupapi_ports(ports);
  for (const std::string& name : dos_com_ports()) {
    const bool listed = std::any_of(ports.begin(), ports.end(), [&](const ComPortInfo& p) { return p.name == name; });
    if (!listed) ports.push_back({name, {}, 0, 0});
  }
  if (ports.empty()) error = "Windows shows no COM port";
  order_com_ports(ports);
  return ports;
}

}  // namespace vem
