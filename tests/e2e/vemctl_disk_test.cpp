// vemctl mkpart and format on the built-in emulator: the questions on a terminal and without
// one, and what the commands say when nothing was made.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/tools.h"

namespace vem::test {
namespace {

// Runs mkpart and format as shell commands on blank image files and checks exit codes, messages
// and the images themselves. Each command is a new process, so the image file alone carries a
// partition from one command to the next. Where a command must refuse, the whole image is read
// before and after and has to be equal.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  // tellg() gives the size because the file was opened at its end; for a file that cannot be
  // opened it gives -1, which max turns into an empty string.
  std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(f.tellg(), 0)), '\0');
  f.seekg(0);
  f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// truncate extends the file with zeros, so the image starts without a partition table.
std::string image(const std::string& dir, const std::string& name, std::uint64_t sectors) {
  EXPECT_EQ(run("truncate -s " + std::to_string(sectors * 512) + " " + q(dir + name)).code, 0);
  return dir + name;
}

// Only the device is quoted. args goes to the shell as it is, which lets callers add redirections
// such as </dev/null.
std::string vemctl(const std::string& device, const std::string& args) {
  return bin("vemctl") + " --device " + q(device) + " " + args;
}

TEST(VemctlDisk, MkpartAsksOnATerminalAndMakesThePartitionOnYes) {
  const std::string dir = fresh_dir("vemctl_disk_tty");
  const std::string card = image(dir, "card.img", 200000);
  // script(1) gives the command a terminal; the two answers wait in its input.
  const Outcome o =
      run("printf 'y\\ny\\n' | script -qec " + q(vemctl("emu:" + card, "mkpart --size-mb 50")) + " /dev/null");
  // script's -e passes on the exit code of vemctl; without it this check would say nothing about
  // the command.
  ASSERT_EQ(o.code, 0) << o.output;
  EXPECT_NE(o.output.find("New partition: New PARTITION A:?"), std::string::npos) << o.output;
  // The terminal turns each newline into \r\n, hence the \r here. 50 was asked for and 48 is
  // offered: 49717 kB / 1024 is 48 and a fraction.
  EXPECT_NE(o.output.find("48 MB: the size of the new PARTITION.\r\nCONTINUE?"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("partition: A: PS:0000003F 49717 kB"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("volume: DYSK_A"), std::string::npos) << o.output;
}

TEST(VemctlDisk, WithoutATerminalBothCommandsNeedYesAndWriteNothing) {
  const std::string dir = fresh_dir("vemctl_disk_yes");
  const std::string card = image(dir, "card.img", 40000);
  const std::string blank = slurp(card);
  Outcome o = run(vemctl("emu:" + card, "mkpart </dev/null"));
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.output.find("the new partition was not confirmed"), std::string::npos) << o.output;
  // Compared inside EXPECT_TRUE so that a failure does not print two images of 20,480,000 bytes.
  EXPECT_TRUE(slurp(card) == blank);

  // format needs a partition to get as far as its question; on a blank card it stops earlier, with
  // the message listed among the refusals below.
  ASSERT_EQ(run(vemctl("emu:" + card, "--yes mkpart")).code, 0);
  const std::string made = slurp(card);
  o = run(vemctl("emu:" + card, "format </dev/null"));
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.output.find("the format was not confirmed"), std::string::npos) << o.output;
  EXPECT_TRUE(slurp(card) == made);
}

struct Refusal {
  std::string args;
  std::uint64_t card_secs;
  std::string says;
};

TEST(VemctlDisk, SaysWhyNothingWasMade) {
  const std::vector<Refusal> cases = {
      {"--yes mkpart", 32768, "no room for a new partition on pcc"},
      {"--yes mkpart --size-mb 1", 200000, "the smallest size offered is 12 MiB"},
      {"--yes mkpart --size-mb many", 40000, "--size-mb takes a whole number of MiB"},
      {"--yes format", 40000, "not formatted: No partition mounted: first Ident PCC/HDD or RD Part!"},
      {"--drive hdd1 --yes mkpart", 40000, "no room for a new partition on hdd1"},  // no disk: zero sectors
  };
  // Each case gets a fresh blank card, so none depends on what another did.
  for (const Refusal& c : cases) {
    const std::string dir = fresh_dir("vemctl_disk_refusal");
    const std::string card = image(dir, "card.img", c.card_secs);
    const std::string blank = slurp(card);
    const Outcome o = run(vemctl("emu:" + card, c.args));
    EXPECT_NE(o.code, 0) << c.args;
    EXPECT_NE(o.output.find(c.says), std::string::npos) << c.args << ": " << o.output;
    EXPECT_TRUE(slurp(card) == blank) << c.args;
  }
}

TEST(VemctlDisk, PartitionsOfTheDiskFollowEachOtherAndEachIsShownMounted) {
  const std::string dir = fresh_dir("vemctl_disk_hdd");
  // The empty place before the comma in "emu:," leaves the card out and attaches the disk alone.
  const std::string disk = image(dir, "disk.img", 1000000);
  Outcome o = run(vemctl("emu:," + disk, "--drive hdd1 --yes mkpart --size-mb 100"));
  ASSERT_EQ(o.code, 0) << o.output;
  EXPECT_NE(o.output.find("partition: C: PS:0000003F 62430 kB"), std::string::npos) << o.output;
  o = run(vemctl("emu:," + disk, "--drive hdd2 --yes mkpart --size-mb 100"));
  ASSERT_EQ(o.code, 0) << o.output;
  // 0001E7FC is sector 124924, right behind the first partition: 63 + 124861 sectors, and 124861
  // sectors are 62430.5 kB, shown above as 62430.
  EXPECT_NE(o.output.find("partition: D: PS:0001E7FC 54628 kB"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("volume: DYSK_D"), std::string::npos) << o.output;
  o = run(vemctl("emu:," + disk, "--drive hdd2 --yes format"));
  ASSERT_EQ(o.code, 0) << o.output;
  EXPECT_NE(o.output.find("formatted: D: DYSK_D"), std::string::npos) << o.output;
}

}  // namespace
}  // namespace vem::test
