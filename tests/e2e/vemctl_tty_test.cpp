// vemctl over the tty backend, talking to vememu on a pseudo-terminal.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "support/pty_emu.h"
#include "support/tools.h"

namespace vem::test {
namespace {

// Runs the vemctl program as a shell command against a Vememu on a pseudo-terminal and judges it
// from outside, by exit code, printed words and the files it leaves. Each test makes a fresh
// directory and its own emulator, which has to outlive the commands that are given its path. Input
// files are written before the command starts, and output files are read back after it has ended.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // Stream buffer iterators skip no whitespace, so binary data comes through whole. A file that
  // cannot be opened gives an empty string, so a missing output file fails the comparison.
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(VemctlOverTty, WritesSectorsFromAFileAndReadsThemBackIdentical) {
  const std::string dir = fresh_dir("vemctl_tty");
  Vememu emu({"--card", dir + "card.img", "--card-sectors", "20000", "--chunk", "1000"});
  ASSERT_FALSE(emu.path().empty());
  const std::string dev = "--device " + q(emu.path()) + " ";
  std::string data(300 * 512, '\0');  // more than three chunks of 96 sectors
  // 31 * 512 is a multiple of 256, so i / 512 is what tells sectors apart: sector k starts with k
  // modulo 256, and a chunk written or read 96 sectors off would not match.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + i / 512);
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // vemctl opens it.
  std::ofstream(dir + "in.bin", std::ios::binary) << data;

  Outcome w = run(bin("vemctl") + " " + dev + "--yes sectors write 1F0 " + q(dir + "in.bin"));
  ASSERT_EQ(w.code, 0) << w.output;
  // Sector numbers are hexadecimal and the last one is included: 1F0 is 496, and 300 sectors from
  // there end at 795, which is 31B.
  Outcome r = run(bin("vemctl") + " " + dev + "sectors read 1F0 31B " + q(dir + "out.bin"));
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(slurp(dir + "out.bin"), data);

  Outcome id = run(bin("vemctl") + " " + dev + "ident");
  EXPECT_EQ(id.code, 0) << id.output;
  // 4E20 is 20000 in hexadecimal, the size given to the emulator.
  EXPECT_NE(id.output.find("sectors: 00004E20 Sec"), std::string::npos) << id.output;
  // The drive's blank-padded fields are shown as their words, with no blanks around them.
  std::istringstream lines(id.output);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_FALSE(line.ends_with(' ')) << "'" << line << "'";
    if (line.starts_with("model: ") || line.starts_with("serial: ")) {
      const std::string value = line.substr(line.find(": ") + 2);
      // An empty value is refused first, as front() may not be called on an empty string.
      EXPECT_FALSE(value.empty() || value.front() == ' ') << "'" << line << "'";
    }
  }
}

TEST(VemctlOverTty, RefusesAnUnconfirmedSectorWriteAndSaysWhyADeviceCannotBeOpened) {
  const std::string dir = fresh_dir("vemctl_refuse");
  Vememu emu({"--card", dir + "card.img", "--card-sectors", "2000"});
  std::ofstream(dir + "in.bin", std::ios::binary) << std::string(512, 'x');
  // Without --yes the write needs an answer, and /dev/null has none to give, so the command must
  // refuse instead of waiting.
  Outcome w = run(bin("vemctl") + " --device " + q(emu.path()) + " sectors write 0 " + q(dir + "in.bin") + " </dev/null");
  EXPECT_NE(w.code, 0);
  EXPECT_NE(w.output.find("not confirmed"), std::string::npos) << w.output;

  Outcome missing = run(bin("vemctl") + " --device /dev/no-such-tty status");
  EXPECT_NE(missing.code, 0);
  EXPECT_NE(missing.output.find("USB Error !"), std::string::npos) << missing.output;
  // The message has to name the device as well as the error, so that a mistyped path can be
  // recognised.
  EXPECT_NE(missing.output.find("/dev/no-such-tty"), std::string::npos) << missing.output;
}

TEST(VemctlOverTty, ASilentRecorderEndsTheCommandWithAnErrorInsteadOfHanging) {
  const std::string dir = fresh_dir("vemctl_silent");
  Vememu emu({"--card", dir + "card.img", "--card-sectors", "2000", "--silent"});
  // timeout bounds the run, so a command that hangs ends as a failed check and does not block the
  // whole suite.
  Outcome r = run("timeout 120 " + bin("vemctl") + " --device " + q(emu.path()) + " ident");
  EXPECT_EQ(r.code, 1) << r.output;  // a failure, not the timeout's 124
  EXPECT_NE(r.output.find("identification of pcc failed"), std::string::npos) << r.output;
}

// The raw tools judge by what happened: each case exits non-zero and says how far it got.
TEST(VemctlOverTty, RawToolsThatDidLessThanAskedFailAndSayHowMuchTheyDid) {
  const std::string dir = fresh_dir("vemctl_raw_verdicts");
  std::ofstream(dir + "in.bin", std::ios::binary) << std::string(300 * 512, 'x');
  // One whole sector and 488 bytes more: the sector is written, the rest is reported, and the
  // command still counts as failed.
  std::ofstream(dir + "tail.bin", std::ios::binary) << std::string(1000, 'y');
  struct Case {
    // Sector requests are counted from 1 and a chunk has at most 96 sectors. With the mount as
    // request 1, a fault at 2 hits the first chunk and leaves 0 sectors done; a fault at 3 hits
    // the second and leaves 96, which from 1F0 end at 24F.
    std::vector<std::string> emu_faults;
    // The start 4DF0 is 19952, so 300 sectors would pass the drive's 20000 and nothing is written.
    // 10000000 is 2 to the 28th, one more than the highest 28-bit sector number.
    std::string args;
    std::vector<std::string> says;
  };
  // The identification's mount reads sector 0 first: that is sector request 1.
  const Case cases[] = {
      {{}, "--yes sectors write 1F0 " + q(dir + "missing.bin"), {"cannot open", "missing.bin"}},
      {{"--disconnect-at", "3"}, "--yes sectors write 1F0 " + q(dir + "in.bin"),
       {"disconnected", "96 of 300 sectors written (0001F0..00024F)"}},
      {{"--not-ready-at", "2"}, "--yes sectors write 1F0 " + q(dir + "in.bin"), {"NOT_RDY", "0 of 300 sectors written"}},
      {{"--wrong-reply-at", "3"}, "sectors read 0 FF " + q(dir + "out.bin"), {"NOT_ACK", "96 of 256 sectors reached the file"}},
      {{}, "--yes sectors write 4DF0 " + q(dir + "in.bin"), {"beyond the drive's 20000 sectors", "nothing written"}},
      {{}, "sectors read 10000000 10000001 " + q(dir + "out.bin"), {"28-bit LBA"}},
      {{}, "--yes sectors write 10 " + q(dir + "tail.bin"), {"the last 488 bytes", "1 of 1 sectors written (000010..000010)"}},
      {{}, "ram write " + q(dir + "missing.bin"), {"loading", "cannot open"}},
      {{}, "buf read " + q(dir + "no-such-dir/buf.bin"), {"saving the buffer image", "cannot create"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::vector<std::string> args{"--card", dir + "card.img", "--card-sectors", "20000"};
    args.insert(args.end(), c.emu_faults.begin(), c.emu_faults.end());
    // A new emulator for each case starts the request count afresh, which the fault numbers rely
    // on.
    Vememu emu(args);
    ASSERT_FALSE(emu.path().empty());
    const Outcome o = run(bin("vemctl") + " --device " + q(emu.path()) + " " + c.args);
    EXPECT_EQ(o.code, 1) << o.output;
    // Each phrase is looked for by itself, so their order and the text between them may change.
    for (const auto& words : c.says) EXPECT_NE(o.output.find(words), std::string::npos) << o.output;
  }
}

TEST(VemctlOverTty, StatusListsTheFtdiDevicesItCanSee) {
  const std::string dir = fresh_dir("vemctl_status");
  Vememu emu({"--card", dir + "card.img", "--card-sectors", "100"});
  const Outcome o = run(bin("vemctl") + " --device " + q(emu.path()) + " status");
  EXPECT_EQ(o.code, 0) << o.output;
  EXPECT_NE(o.output.find("link: USB OK"), std::string::npos) << o.output;
  // Only the heading is checked, so the test does not depend on what is plugged in.
  EXPECT_NE(o.output.find("FTDI devices"), std::string::npos) << o.output;  // none on a test machine
}

}  // namespace
}  // namespace vem::test
