// vemctl over the tty backend, talking to vememu on a pseudo-terminal.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/pty_emu.h"
#include "support/tools.h"

namespace vem::test {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(VemctlOverTty, WritesSectorsFromAFileAndReadsThemBackIdentical) {
  const std::string dir = fresh_dir("vemctl_tty");
  Vememu emu({"--card", dir + "card.img", "--card-sectors", "20000", "--chunk", "1000"});
  ASSERT_FALSE(emu.path().empty());
  const std::string dev = "--device " + q(emu.path()) + " ";
  std::string data(300 * 512, '\0');  // more than three chunks of 96 sectors
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + i / 512);
  std::ofstream(dir + "in.bin", std::ios::binary) << data;

  Outcome w = run(bin("vemctl") + " " + dev + "--yes sectors write 1F0 " + q(dir + "in.bin"));
  ASSERT_EQ(w.code, 0) << w.output;
  Outcome r = run(bin("vemctl") + " " + dev + "sectors read 1F0 31B " + q(dir + "out.bin"));
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(slurp(dir + "out.bin"), data);

  Outcome id = run(bin("vemctl") + " " + dev + "ident");
  EXPECT_EQ(id.code, 0) << id.output;
  EXPECT_NE(id.output.find("sectors: 00004E20 Sec"), std::string::npos) << id.output;
}

TEST(VemctlOverTty, RefusesAnUnconfirmedSectorWriteAndSaysWhyADeviceCannotBeOpened) {
  const std::string dir = fresh_dir("vemctl_refuse");
  Vememu emu({"--card", dir + "card.img", "--card-sectors", "2000"});
  std::ofstream(dir + "in.bin", std::ios::binary) << std::string(512, 'x');
  Outcome w = run(bin("vemctl") + " --device " + q(emu.path()) + " sectors write 0 " + q(dir + "in.bin") + " </dev/null");
  EXPECT_NE(w.code, 0);
  EXPECT_NE(w.output.find("not confirmed"), std::string::npos) << w.output;

  Outcome missing = run(bin("vemctl") + " --device /dev/no-such-tty status");
  EXPECT_NE(missing.code, 0);
  EXPECT_NE(missing.output.find("USB Error !"), std::string::npos) << missing.output;
  EXPECT_NE(missing.output.find("/dev/no-such-tty"), std::string::npos) << missing.output;
}

TEST(VemctlOverTty, ASilentRecorderEndsTheCommandWithAnErrorInsteadOfHanging) {
  const std::string dir = fresh_dir("vemctl_silent");
  Vememu emu({"--card", dir + "card.img", "--card-sectors", "2000", "--silent"});
  Outcome r = run("timeout 120 " + bin("vemctl") + " --device " + q(emu.path()) + " ident");
  EXPECT_EQ(r.code, 1) << r.output;  // a failure, not the timeout's 124
  EXPECT_NE(r.output.find("identification of pcc failed"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace vem::test
