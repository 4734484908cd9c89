// vemctl mkpart and format over the tty backend, with vememu garbling the reply to one write: the
// command fails and names the write that failed, and a run without the fault succeeds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pty_emu.h"
#include "support/tools.h"

namespace vem::test {
namespace {

std::string vemctl(const Vememu& emu, const std::string& args) {
  return bin("vemctl") + " --device " + q(emu.path()) + " --yes " + args;
}

// A card of 40,000 sectors: its partition's FAT has 152 sectors, two requests of at most 96.
std::vector<std::string> card(const std::string& dir, const std::vector<std::string>& more = {}) {
  std::vector<std::string> args{"--card", dir + "card.img", "--card-sectors", "40000"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

struct Step {
  std::vector<std::string> fault;  // vememu's fault flag, if any
  std::string command;
  int code;
  std::string says;
};

TEST(VemctlDiskOutcome, AFailedWriteIsAFailureThatNamesTheWrite) {
  const std::vector<Step> steps = {
      // The identification's mount reads the blank card's table (request 1); the new table is 2.
      {{"--wrong-reply-at", "2"},
       "mkpart",
       1,
       "vemctl: the new partition is incomplete: the partition table was not written: the link failed"},
      {{}, "mkpart", 0, "volume: DYSK_A"},
      // The mount: the table (1), the boot sector (2), the FAT (3, 4), the root (5). The format:
      // the root read (6), the root write (7), the first FAT (8).
      {{"--wrong-reply-at", "8"},
       "format",
       1,
       "vemctl: the format is incomplete: the FAT was not written: the link failed"},
      {{}, "format", 0, "formatted: A: DYSK_A"},
  };
  const std::string dir = fresh_dir("vemctl_disk_outcome");
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command + (s.fault.empty() ? "" : " " + s.fault[0] + " " + s.fault[1]));
    Vememu emu(card(dir, s.fault));
    ASSERT_FALSE(emu.path().empty());
    const Outcome o = run(vemctl(emu, s.command));
    EXPECT_EQ(o.code, s.code) << o.output;
    EXPECT_NE(o.output.find(s.says), std::string::npos) << o.output;
  }
}

}  // namespace
}  // namespace vem::test
