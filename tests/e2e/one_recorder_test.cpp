// One program per recorder, and a link failure always told: vemctl against vememu on a
// pseudo-terminal and against images another program holds.

#include <gtest/gtest.h>

#include <string>

#include "backends/tty_driver.h"
#include "link/driver.h"
#include "support/mtools.h"
#include "support/pty_emu.h"
#include "support/tools.h"

namespace vem::test {
namespace {

TEST(OneRecorder, AnImageVememuServesIsRefusedToAnotherProgramAndVememuGoesOn) {
  const std::string dir = fresh_dir("one_recorder_image");
  // The emulator makes a card of 2000 sectors, which is 0x7D0; the identification at the end finds
  // that number as 000007D0.
  Vememu emu({"--card", dir + "card.img", "--card-sectors", "2000"});
  ASSERT_FALSE(emu.path().empty());
  // The emu: form opens the image itself, not the pseudo-terminal, so this attempt meets vememu's
  // hold on the file.
  const Outcome refused = run(bin("vemctl") + " --device " + q("emu:" + dir + "card.img") + " ident");
  EXPECT_EQ(refused.code, 1) << refused.output;
  EXPECT_NE(refused.output.find("in use by process " + std::to_string(emu.pid()) + " (vememu)"), std::string::npos)
      << refused.output;
  const Outcome second = run(bin("vememu") + " --card " + q(dir + "card.img"));
  EXPECT_EQ(second.code, 1) << second.output;
  EXPECT_NE(second.output.find("in use by process " + std::to_string(emu.pid())), std::string::npos) << second.output;

  // Neither refused program may have disturbed the one serving: it still answers on its terminal
  // with the card it started with.
  const Outcome served = run(bin("vemctl") + " --device " + q(emu.path()) + " ident");
  EXPECT_EQ(served.code, 0) << served.output;
  EXPECT_NE(served.output.find("sectors: 000007D0 Sec"), std::string::npos) << served.output;
}

TEST(OneRecorder, ATtyThisProgramHoldsIsRefusedToVemctlWhichNamesTheDeviceOnce) {
  const std::string dir = fresh_dir("one_recorder_tty");
  Vememu emu({"--card", dir + "card.img", "--card-sectors", "2000"});
  ASSERT_FALSE(emu.path().empty());
  // The holder lives in the test process, so the refusal must name the test's own process number.
  TtyDriver holder(emu.path());
  ASSERT_EQ(holder.open(), status::ok) << holder.last_error();

  const Outcome refused = run(bin("vemctl") + " --device " + q(emu.path()) + " ident");
  EXPECT_EQ(refused.code, 1) << refused.output;
  // Device and reason are searched for as one string, so a second mention of the device between
  // them would fail the match.
  EXPECT_NE(refused.output.find("cannot open " + emu.path() + ": in use by process " + std::to_string(::getpid())),
            std::string::npos)
      << refused.output;

  // The holder's link is as it was: an identification goes through.
  std::uint32_t put = 0, got = 0;
  // An identification is an 8-byte packet answered by 512 bytes. A full reply shows that the
  // refused attempt neither broke the link nor left the recorder waiting for something else.
  ASSERT_EQ(holder.write(Pkt_ident_pcc.data(), 8, put), status::ok);
  std::uint8_t id[512];
  EXPECT_EQ(holder.read(id, sizeof id, got), status::ok) << holder.last_error();
  EXPECT_EQ(got, sizeof id);

  const Outcome missing = run(bin("vemctl") + " --device /dev/vem-no-such-tty ident");
  EXPECT_EQ(missing.code, 1);
  // The newline belongs to the text searched for: nothing may follow the reason on its line.
  EXPECT_NE(missing.output.find("cannot open /dev/vem-no-such-tty: no such device\n"), std::string::npos)
      << missing.output;
}

// The recorder goes away at the Nth sector request of a command: the command fails, saying so in
// the link's words, whatever step it was at.
TEST(OneRecorder, ALinkThatDiesAtAnyStepFailsTheCommandWithTheLinksReason) {
  const std::string dir = fresh_dir("one_recorder_dies");
  ToolVolume card(dir + "card.img", 20000, 4);
  ASSERT_TRUE(card.put("Nagranie.wav", 150000));
  make_pc_file(dir + "nowy.bin", 120000, 7);
  struct Case {
    const char* command;
    const char* fault;
    int at;
    const char* says;
  };
  const Case cases[] = {
      // The mount reads the table (1), the boot sector (2), the FAT (3) and the root (4).
      {"ident", "--disconnect-at", 1, "disconnected"},
      {"ident", "--disconnect-at", 2, "disconnected"},
      {"ident", "--disconnect-at", 3, "disconnected"},
      {"ident", "--not-ready-at", 1, "not ready"},
      {"ls", "--disconnect-at", 2, "disconnected"},
      {"get Nagranie.wav {pc}", "--disconnect-at", 6, "disconnected"},  // the file's second chunk
      {"put {in}", "--disconnect-at", 6, "disconnected"},
      {"put {in}", "--disconnect-at", 8, "disconnected"},
  };
  for (const Case& c : cases) {
    std::string command = c.command;
    // Marks no temporary folder's name can hold: a path put in for one is not taken for the other.
    if (const auto at = command.find("{pc}"); at != std::string::npos)
      command.replace(at, 4, q(fresh_dir("one_recorder_pc")));
    if (const auto at = command.find("{in}"); at != std::string::npos) command.replace(at, 4, q(dir + "nowy.bin"));
    SCOPED_TRACE(command + " " + c.fault + " " + std::to_string(c.at));
    Vememu emu({"--card", card.image(), c.fault, std::to_string(c.at)});
    ASSERT_FALSE(emu.path().empty());
    const Outcome r = run("timeout 100 " + bin("vemctl") + " --device " + q(emu.path()) + " --overwrite " + command);
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
}

}  // namespace
}  // namespace vem::test
