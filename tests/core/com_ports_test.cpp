// The COM port names --device takes on Windows, and the order `vemctl devices` lists the ports in:
// pure functions, so they are checked here natively.

#include <gtest/gtest.h>

#include "backends/com_ports.h"

namespace vem {
namespace {

// Tables of plain values pin down three helpers, and no port is opened: one turns a spec into a
// device path or nothing, one reads USB numbers out of a hardware ID, one sorts a port list in
// place. Port numbers run from 1 to 255 without leading zeros, and the path comes out in capitals
// whatever the spec's case.
TEST(ComPorts, SpecsThatNameAPortOpenAsTheDevicePathAndOthersNameNone) {
  const struct {
    const char* spec;
    const char* path;  // nullptr: no COM port
  } cases[] = {
      {"COM5", "\\\\.\\COM5"},       {"com5", "\\\\.\\COM5"},    {"\\\\.\\COM12", "\\\\.\\COM12"},
      {"\\\\.\\com255", "\\\\.\\COM255"}, {"COM1", "\\\\.\\COM1"},  {"COM", nullptr},
      {"COM0", nullptr},             {"COM05", nullptr},         {"COM256", nullptr},
      {"COM5:", nullptr},            {"COM 5", nullptr},         {"COMX", nullptr},
      {"LPT1", nullptr},             {"/dev/ttyUSB0", nullptr},  {"\\\\.\\", nullptr},
      {"\\\\?\\COM5", nullptr},       {"ftdi", nullptr},          {"COM5 ", nullptr},
  };
  for (const auto& c : cases) {
    const auto path = com_port_path(c.spec);
    if (c.path) {
      ASSERT_TRUE(path.has_value()) << c.spec;
      EXPECT_EQ(*path, c.path) << c.spec;
    } else {
      EXPECT_FALSE(path.has_value()) << c.spec << " gave " << path.value_or("");
    }
  }
}

// The two numbers may be joined by & or +, in either letter case; half a pair must leave both at
// 0.
TEST(ComPorts, HardwareIdsGiveTheUsbVendorAndProduct) {
  const struct {
    const char* id;
    std::uint16_t vendor, product;
  } cases[] = {
      {"FTDIBUS\\VID_0403+PID_6001+A9XYZ1A\\0000", 0x0403, 0x6001},
      {"USB\\VID_0403&PID_6015&REV_1000", 0x0403, 0x6015},
      {"usb\\vid_10c4&pid_ea60", 0x10C4, 0xEA60},
      {"ACPI\\PNP0501", 0, 0},
      {"USB\\VID_0403", 0, 0},           // no product: nothing
      {"USB\\VID_04&PID_6001", 0, 0},    // a short id is none
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    // A fresh record for each id, so one row's numbers can't carry over into the next.
    ComPortInfo port;
    read_usb_ids(c.id, port);
    EXPECT_EQ(port.vendor, c.vendor) << c.id;
    EXPECT_EQ(port.product, c.product) << c.id;
  }
}

TEST(ComPorts, FtdiPortsComeFirstThenEachGroupByNumber) {
  std::vector<ComPortInfo> ports = {
      {"COM10", "", 0, 0}, {"COM3", "", 0x10C4, 0xEA60}, {"COM12", "", kFtdiVendor, 0x6001},
      {"COM1", "", 0, 0},  {"COM9", "", kFtdiVendor, 0x6015}};
  order_com_ports(ports);
  std::vector<std::string> names;
  for (const auto& p : ports) names.push_back(p.name);
  // Numbers compare by value: as text, COM10 would come before COM3. Another USB vendor's port,
  // COM3 here, gets no place ahead of plain ones.
  EXPECT_EQ(names, (std::vector<std::string>{"COM9", "COM12", "COM1", "COM3", "COM10"}));
}

}  // namespace
}  // namespace vem
