// vemctl demo: images with real content, made by the program's own operations, kept when there.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/tools.h"
#include "support/volume_judge.h"

namespace vem::test {
namespace {

// Runs the demo command into a fresh directory and inspects the result with outside tools: the
// partition tables, each volume cut out and judged, and the recordings compared with the PC's
// copies. A second test removes one image and runs the command again, using the modification time
// taken here to tell a kept card from a rewritten one.
struct timespec modified(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mtim;
}

// timespec has no == of its own; both fields count, so a rewrite within the same second is
// noticed.
bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

TEST(VemctlDemo, MakesACardWithAVolumeAndDirectoriesADiskWithTwoAndRecordings) {
  const std::string dir = fresh_dir("vemctl_demo");
  const Outcome o = run(bin("vemctl") + " demo " + q(dir));
  ASSERT_EQ(o.code, 0) << o.output;

  const auto card = sfdisk_table(dir + "card.img");
  ASSERT_EQ(card.size(), 1u);
  // Cuts the partition out into part.img so that the tools see a bare volume. The disk loop below
  // reuses that file, so the card's recordings must be copied out before it.
  const Verdict a = judge(cut(dir + "card.img", card[0].start, card[0].size, dir + "part.img"), "DYSK_A");
  EXPECT_EQ(a.remarks, std::vector<std::string>{});
  // A FAT label fills 11 characters: six of DYSK_A and five spaces.
  EXPECT_EQ(a.label, "DYSK_A     ");
  EXPECT_NE(a.listing.find("<DIR>"), std::string::npos) << a.listing;
  // The newline in the pattern requires the name to end there.
  EXPECT_NE(a.listing.find("Nagrania z próby\n"), std::string::npos) << a.listing;
  EXPECT_NE(a.listing.find("Koncert w auli - 7 czerwca\n"), std::string::npos) << a.listing;
  // The recordings on the card are the PC's, byte for byte, in the root and in a directory.
  const std::pair<std::string, std::string> copies[] = {
      {"Nagranie 1 - A 440 Hz.wav", "Nagranie 1 - A 440 Hz.wav"},
      {"Nagrania z próby/Nagranie 2 - E 659 Hz.wav", "Nagranie 2 - E 659 Hz.wav"}};
  for (const auto& [on_card, on_pc] : copies) {
    // The UTF-8 locale is needed for the ó in the directory name. With && the exit code is 0 only
    // if the copy worked and cmp found no difference.
    const Outcome back =
        run("LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1 mcopy -n -i " + q(dir + "part.img") + " " + q("::" + on_card) + " " +
            q(dir + "back.wav") + " && cmp " + q(dir + "back.wav") + " " + q(dir + "recordings/" + on_pc));
    EXPECT_EQ(back.code, 0) << on_card << ": " << back.output;
  }

  const auto disk = sfdisk_table(dir + "disk.img");
  ASSERT_EQ(disk.size(), 2u);
  EXPECT_EQ(disk[1].start, disk[0].start + disk[0].size);
  for (std::size_t n = 0; n < disk.size(); ++n) {
    // n = 0 gives DYSK_C and n = 1 gives DYSK_D.
    const std::string label = std::string("DYSK_") + static_cast<char>('C' + n);
    const Verdict v = judge(cut(dir + "disk.img", disk[n].start, disk[n].size, dir + "part.img"), label);
    EXPECT_EQ(v.remarks, std::vector<std::string>{}) << n;
    EXPECT_EQ(v.label, label + "     ") << n;
    // An equality of two truths: the first volume must list the recording, and the second must
    // not.
    EXPECT_EQ(v.listing.find("Nagranie 3 - kamerton i oktawa.wav") != std::string::npos, n == 0) << v.listing;
  }

  const std::string wav = q(dir + "recordings/Nagranie 1 - A 440 Hz.wav");
  // One line each for channels, sample rate, bits per sample and seconds, in the order of the
  // expected text.
  const Outcome read = run("soxi -c " + wav + " && soxi -r " + wav + " && soxi -b " + wav + " && soxi -D " + wav);
  EXPECT_EQ(read.output, "1\n22050\n16\n2.000000\n");
  EXPECT_EQ(run("ls " + q(dir + "recordings") + " | grep -c '\\.wav$'").output, "3\n");
}

TEST(VemctlDemo, KeepsWhatIsThereAndMakesOnlyWhatIsMissing) {
  const std::string dir = fresh_dir("vemctl_demo_keep");
  ASSERT_EQ(run(bin("vemctl") + " demo " + q(dir)).code, 0);
  const auto card_time = modified(dir + "card.img");
  const auto card_table = sfdisk_table(dir + "card.img");
  // rm fails on a file that is not there, so this also shows that the first run made the disk.
  ASSERT_EQ(run("rm " + q(dir + "disk.img")).code, 0);
  const Outcome o = run(bin("vemctl") + " demo " + q(dir));
  ASSERT_EQ(o.code, 0) << o.output;
  // A card written again with the same contents would pass the table check but not this one.
  EXPECT_TRUE(same_time(modified(dir + "card.img"), card_time));
  EXPECT_EQ(sfdisk_table(dir + "card.img"), card_table);
  EXPECT_EQ(sfdisk_table(dir + "disk.img").size(), 2u);
}

}  // namespace
}  // namespace vem::test
