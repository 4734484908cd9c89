// One paced vememu serves any number of vemctl commands in a row: each command's last bytes (the
// acknowledgement that ends a read, sent just before the program exits) reach the recorder
// whole, so the next command's packets are read as packets. A put -r outlasting Timer1's period
// keeps the records of every file it copied through the ticks.

#include <gtest/gtest.h>

#include <string>

#include "support/pty_emu.h"
#include "support/tools.h"

namespace vem::test {
namespace {

TEST(VemctlPaced, MkpartPutGetAndLsOneAfterAnotherOnOnePacedEmulator) {
  const std::string dir = fresh_dir("vemctl_paced");
  for (const char* latency : {"0", "2"}) {
    SCOPED_TRACE(std::string("latency ") + latency + " ms");
    Vememu emu({"--card", dir + "card" + latency + ".img", "--card-sectors", "100000", "--pace", "1000000",
                "--latency-ms", latency});
    ASSERT_FALSE(emu.path().empty());
    const std::string vemctl = bin("vemctl") + " --device " + q(emu.path()) + " --yes --overwrite ";
    const std::string data = make_pc_file(dir + "Nagranie.wav", 300000, 5);
    const std::string out = dir + "out" + latency;
    const std::string tree = dir + "Sesja";
    ASSERT_EQ(run("mkdir -p " + q(out) + " " + q(tree)).code, 0);
    make_pc_file(tree + "/Ujecie 1.wav", 1200000, 6);
    make_pc_file(tree + "/Ujecie 2.wav", 1200000, 7);
    const struct {
      std::string args;
      std::string says;
    } steps[] = {
        {"mkpart --size-mb 40", "volume: DYSK_A"},      {"put " + q(dir + "Nagranie.wav"), "1 copied"},
        {"get Nagranie.wav " + q(out), "1 copied"},     {"ls", "Nagranie.wav"},
        {"put " + q(dir + "Nagranie.wav"), "1 copied"}, {"ls", "Nagranie.wav"},
        {"put -r " + q(tree), "1 directories made, 2 copied, 0 skipped, 0 failed"},
    };
    for (const auto& s : steps) {
      const Outcome o = run("timeout 60 " + vemctl + s.args);
      EXPECT_EQ(o.code, 0) << s.args << "\n" << o.output;
      EXPECT_NE(o.output.find(s.says), std::string::npos) << s.args << "\n" << o.output;
    }
    EXPECT_EQ(slurp(out + "/Nagranie.wav"), data);
  }
}

}  // namespace
}  // namespace vem::test
