// New partitions and quick-formatted volumes, made by vemctl on the emulator's image files,
// judged by the reference tools: sfdisk reads the table, fsck.fat checks each volume cut out of
// the image, mdir shows its label.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/tools.h"
#include "support/volume_judge.h"

namespace vem::test {
namespace {

// Runs partition and format commands on image files, then reads the result back with outside
// tools, so the program's own reading code is not what decides a pass. Each test makes an image in
// a fresh folder, runs vemctl on it, compares the sector table, then cuts a volume out by its
// start and size and has it judged. The commands and checks share just the image file, so their
// order matters: the table must be right before a cut means anything.
Outcome vemctl(const std::string& device, const std::string& args) {
  return run(bin("vemctl") + " --device " + q(device) + " " + args);
}

// A sector count of 0 leaves that drive out. The entries of clusters pair by index with the rows
// of table, so both lists must have the same length.
struct NewCase {
  const char* what;
  std::uint64_t card_secs, disk_secs;
  std::vector<std::string> commands;  // vemctl arguments, in turn
  bool disk;                          // the table judged
  std::vector<TableEntry> table;
  std::vector<std::uint32_t> clusters;  // of each volume
};

TEST(VolumeJudges, NewPartitionsReadAsWrittenAndPassFsck) {
  const std::vector<NewCase> cases = {
      {"a card of 1,000,000 sectors at the offered size",
       1000000,
       0,
       {"--yes mkpart"},
       false,
       {{63, 998867, "e"}},
       {62394}},
      {"the smallest size the dialog allows", 33901, 0, {"--yes mkpart --size-mb 4"}, false, {{63, 8192, "e"}}, {7627}},
      {"four partitions of 100 MiB or less on a disk",
       0,
       1000000,
       {"--drive hdd1 --yes mkpart --size-mb 100", "--drive hdd2 --yes mkpart --size-mb 100",
        "--drive hdd3 --yes mkpart --size-mb 100", "--drive hdd4 --yes mkpart --size-mb 100"},
       true,
       // Each offer is stepped down by eighths of itself to the first size not above 100 MiB.
       {{63, 124861, "e"}, {124924, 109256, "e"}, {234180, 191192, "e"}, {425372, 143394, "e"}},
       {62154, 54381, 47688, 35762}},
      {"HDD1 and HDD2 at their largest on a 156,301,488-sector disk",
       0,
       156301488,
       {"--drive hdd1 --yes mkpart", "--drive hdd2 --yes mkpart"},
       true,
       {{63, 8387730, "e"}, {8387793, 8387776, "e"}},
       {65524, 65524}},
  };
  for (const NewCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = fresh_dir("judges-new");
    const std::string card = c.card_secs ? sparse_image(dir, "card.img", c.card_secs) : "";
    const std::string disk = c.disk_secs ? sparse_image(dir, "disk.img", c.disk_secs) : "";
    for (const std::string& args : c.commands) {
      // The card path goes before the comma and the disk path after it; an absent drive leaves its
      // side empty, as in "emu:,disk.img".
      const Outcome o = vemctl("emu:" + card + "," + disk, args);
      ASSERT_EQ(o.code, 0) << args << ": " << o.output;
    }
    const std::string image = c.disk ? disk : card;
    const std::vector<TableEntry> table = sfdisk_table(image);
    // This must stop the test on a mismatch, because the loop below indexes c.clusters by the rows
    // actually read.
    ASSERT_EQ(table, c.table);
    for (std::size_t n = 0; n < table.size(); ++n) {
      // A card volume ends in A, disk volumes count up from C, so n = 2 gives DYSK_E. The cast
      // keeps the result a char; 'C' + n alone is an integer.
      const std::string label = std::string("DYSK_") + (c.disk ? static_cast<char>('C' + n) : 'A');
      const Verdict v = judge(cut(image, table[n].start, table[n].size, dir + "part.img"), label);
      EXPECT_EQ(v.remarks, std::vector<std::string>{}) << n;
      EXPECT_EQ(v.summary, "1 files, 0/" + std::to_string(c.clusters[n]) + " clusters") << n;
      // A FAT label fills 11 bytes: the 6 characters of DYSK_A and 5 spaces.
      EXPECT_EQ(v.label, label + "     ") << n;
      EXPECT_NE(v.listing.find("No files"), std::string::npos) << v.listing;
    }
    std::filesystem::remove_all(dir);  // the disk images stand for 80 GB
  }
}

TEST(VolumeJudges, QuickFormatEmptiesAVolumeAnotherToolMade) {
  const std::string dir = fresh_dir("judges-format");
  const std::string disk = sparse_image(dir, "disk.img", 1000000);
  ASSERT_EQ(run("echo 'start=2048, size=400000, type=e' | sfdisk -q " + q(disk)).code, 0);
  // mkfs.fat takes the offset in sectors but the size in 1 KiB blocks, so 200000 blocks fill the
  // 400000 sectors of the partition.
  ASSERT_EQ(run("mkfs.fat --offset 2048 -F 16 -n TESTVOL " + q(disk) + " 200000").code, 0);
  ASSERT_EQ(run("echo recording > " + q(dir + "a.txt")).code, 0);
  // The same start in bytes for mtools: 2048 sectors of 512 bytes are 1 MiB.
  const std::string vol = q(disk + "@@1M");
  ASSERT_EQ(run("MTOOLS_SKIP_CHECK=1 mcopy -i " + vol + " " + q(dir + "a.txt") + " ::a.txt").code, 0);
  ASSERT_EQ(run("MTOOLS_SKIP_CHECK=1 mmd -i " + vol + " '::Nagrania z proby'").code, 0);

  const Outcome o = vemctl("emu:," + disk, "--drive hdd1 --yes format");
  ASSERT_EQ(o.code, 0) << o.output;
  EXPECT_EQ(sfdisk_table(disk), (std::vector<TableEntry>{{2048, 400000, "e"}}));
  const Verdict v = judge(cut(disk, 2048, 400000, dir + "part.img"), "DYSK_C", "TESTVOL");
  EXPECT_EQ(v.remarks, std::vector<std::string>{});
  // Only the used count is fixed here; the total after the slash is left open.
  EXPECT_NE(v.summary.find("1 files, 0/"), std::string::npos) << v.summary;
  EXPECT_EQ(v.label, "DYSK_C     ");
  EXPECT_NE(v.listing.find("No files"), std::string::npos) << v.listing;
}

TEST(VolumeJudges, AVolumeFormattedAgainStillPassesAndKeepsItsTable) {
  const std::string dir = fresh_dir("judges-reformat");
  const std::string card = sparse_image(dir, "card.img", 300000);
  ASSERT_EQ(vemctl("emu:" + card, "--yes mkpart").code, 0);
  // Taken before the second command, so the comparison below shows that formatting left the table
  // as mkpart wrote it.
  const auto table = sfdisk_table(card);
  const Outcome o = vemctl("emu:" + card, "--yes format");
  ASSERT_EQ(o.code, 0) << o.output;
  EXPECT_EQ(sfdisk_table(card), table);
  const Verdict v = judge(cut(card, 63, table.at(0).size, dir + "part.img"), "DYSK_A");
  EXPECT_EQ(v.remarks, std::vector<std::string>{});
  EXPECT_EQ(v.label, "DYSK_A     ");
}

}  // namespace
}  // namespace vem::test
