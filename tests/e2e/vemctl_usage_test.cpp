// vemctl on words and paths it cannot use: a clear message and an exit code, never an abort.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "support/tools.h"

namespace vem::test {
namespace {

struct Case {
  std::string args;
  int code;
  std::string says;
};

TEST(VemctlUsage, RefusesWhatItCannotUseWithAMessageAndAnExitCode) {
  const std::string too_long = "/tmp/" + std::string(300, 'x');
  const Case cases[] = {
      {"--drive hdd9 ls", 2, "--drive takes pcc, hdd1, hdd2, hdd3 or hdd4"},
      {"--drive hdd ls", 2, "--drive takes pcc"},
      {"--drive hdd10 ls", 2, "--drive takes pcc"},
      {"demo " + q(too_long), 1, "cannot make the demo recordings"},
      // A device that cannot be opened: status still lists the FTDI devices it can see.
      {"--device /no/such/tty status", 1, "FTDI devices"},
      {"--device /no/such/tty ident", 1, "cannot open /no/such/tty"},
  };
  for (const Case& c : cases) {
    const Outcome o = run(bin("vemctl") + " " + c.args + " 2>&1");
    EXPECT_EQ(o.code, c.code) << c.args << "\n" << o.output;
    EXPECT_NE(o.output.find(c.says), std::string::npos) << c.args << "\n" << o.output;
    EXPECT_EQ(o.output.find("terminate"), std::string::npos) << c.args << "\n" << o.output;
  }
}

// A card whose table holds one entry (or none): why nothing mounted is the mount's own reason,
// not one guessed from the texts left on the window.
TEST(VemctlUsage, SaysWhyNoVolumeMounted) {
  const std::string dir = fresh_dir("vemctl_no_volume");
  auto card = [&](const std::string& name, std::uint32_t lba, std::uint32_t sectors) {
    std::string image(2 * 1024 * 1024, '\0');
    const std::size_t e = 446;
    for (int i = 0; i < 4; ++i) {
      image[e + 8 + i] = static_cast<char>(lba >> (8 * i));
      image[e + 12 + i] = static_cast<char>(sectors >> (8 * i));
    }
    image[e + 4] = 0x0E;
    image[510] = static_cast<char>(0x55);
    image[511] = static_cast<char>(0xAA);
    std::ofstream(dir + name, std::ios::binary) << image;
    return q("emu:" + dir + name);
  };
  const Case cases[] = {
      {"--device " + card("empty.img", 0, 0) + " ls", 1, "no volume mounted on pcc: empty partition entry (0 kB PS:00000000"},
      {"--device " + card("beyond.img", 0x100000, 2048) + " ls", 1, "no volume mounted on pcc: Partycja poza dyskiem !"},
  };
  for (const Case& c : cases) {
    const Outcome o = run(bin("vemctl") + " " + c.args + " 2>&1 </dev/null");
    EXPECT_EQ(o.code, c.code) << c.args << "\n" << o.output;
    EXPECT_NE(o.output.find(c.says), std::string::npos) << c.args << "\n" << o.output;
  }
}

}  // namespace
}  // namespace vem::test
