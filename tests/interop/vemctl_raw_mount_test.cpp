// vemctl mount --raw: the card, the disk and their partitions as files of sectors, judged by the
// disk tools as they judge the image files: cmp, fsck.fat, and ddrescue over a failing card.
// Skipped, with the reason, where /dev/fuse or a tool cannot be used.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/fuse_mount.h"
#include "support/mtools.h"
#include "support/pty_emu.h"
#include "support/tools.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

// The disk: HDD1 unformatted, HDD2 a FAT16 volume, the other two entries empty.
constexpr std::uint32_t kHdd1 = 2048, kHdd1Secs = 20000, kHdd2 = 22048, kHdd2Secs = 30000, kDiskSecs = 60000;

// Sectors first..count of an image file, as a byte string.
std::string cut(const std::string& image, std::uint64_t first, std::uint64_t count) {
  const std::string all = slurp(image);
  return all.substr(first * 512, count * 512);
}

// The ranges ddrescue's map gives a status, in bytes, adjacent ones joined.
std::vector<std::pair<std::uint64_t, std::uint64_t>> map_ranges(const std::string& map, char status) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  std::istringstream in(map);
  bool status_line = true;  // the first line that is no comment is the current position
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (std::exchange(status_line, false)) continue;
    std::istringstream words(line);
    std::string pos, size;
    char s = 0;
    words >> pos >> size >> s;
    if (s != status) continue;
    const std::uint64_t at = std::stoull(pos, nullptr, 0), n = std::stoull(size, nullptr, 0);
    if (!ranges.empty() && ranges.back().first + ranges.back().second == at)
      ranges.back().second += n;
    else
      ranges.emplace_back(at, n);
  }
  return ranges;
}

class VemctlRawMount : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = fuse_unusable(); !why.empty()) GTEST_SKIP() << why;
    dir = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    card = std::make_unique<ToolVolume>(dir + "card.img", 40000, 4);
    ASSERT_TRUE(card->put("NAGRANIE.WAV", 300000));
    ASSERT_TRUE(card->put("Długa nazwa nagrania.pcm", 123457));
    mnt = dir + "mnt/";
    fs::create_directories(mnt);
  }
  void TearDown() override {
    if (!mnt.empty() && mounted(mnt)) run("fusermount3 -u " + q(mnt));
  }
  std::string make_disk() {
    const std::string disk = q(dir + "disk.img");
    make_pc_file(dir + "hdd.bin", 200000, 7);
    for (const std::string& c :
         {"truncate -s " + std::to_string(kDiskSecs * 512ull) + " " + disk,
          "printf 'start=" + std::to_string(kHdd1) + ", size=" + std::to_string(kHdd1Secs) + ", type=6\\nstart=" +
              std::to_string(kHdd2) + ", size=" + std::to_string(kHdd2Secs) + ", type=6\\n' | sfdisk -q " + disk,
          "mkfs.fat -F 16 -r 1024 --offset=" + std::to_string(kHdd2) + " " + disk + " " +
              std::to_string(kHdd2Secs / 2) + " >/dev/null",
          "MTOOLS_SKIP_CHECK=1 mcopy -i " + disk + "@@" + std::to_string(kHdd2) + "S " + q(dir + "hdd.bin") +
              " ::HDD.BIN"}) {
      const Outcome r = run(c);
      EXPECT_EQ(r.code, 0) << c << "\n" << r.output;
    }
    return dir + "disk.img";
  }
  Outcome in_folder(const std::string& command) { return run("(cd " + q(mnt) + " && " + command + ")"); }

  std::string dir, mnt;
  std::unique_ptr<ToolVolume> card;
};

TEST_F(VemctlRawMount, TheFilesAreTheDrivesAndPartitionsAndFsckJudgesThemAsItJudgesTheImages) {
  const std::string disk = make_disk();
  const std::string card_before = slurp(card->image()), disk_before = slurp(disk);
  const Outcome m = run("timeout 60 " + bin("vemctl") + " --device " + q("emu:" + card->image() + "," + disk) +
                        " mount --raw " + q(mnt));
  ASSERT_EQ(m.code, 0) << m.output;
  ASSERT_TRUE(mounted(mnt));

  EXPECT_EQ(in_folder("ls -1").output, "card-1.img\ncard.img\ndisk-1.img\ndisk-2.img\ndisk.img\n");
  struct Part {
    const char* file;
    std::string image;
    std::uint64_t first, sectors;
  };
  const std::uint64_t card_secs = fs::file_size(card->image()) / 512;
  const Part parts[] = {
      {"card.img", card->image(), 0, card_secs},
      {"card-1.img", card->image(), ToolVolume::kPartStart, card->part_secs()},
      {"disk.img", disk, 0, kDiskSecs},
      {"disk-1.img", disk, kHdd1, kHdd1Secs},
      {"disk-2.img", disk, kHdd2, kHdd2Secs},
  };
  for (const Part& p : parts) {
    SCOPED_TRACE(p.file);
    const std::string want = dir + p.file + ".want";
    std::ofstream(want, std::ios::binary) << cut(p.image, p.first, p.sectors);
    const Outcome cmp = run("cmp " + q(mnt + p.file) + " " + q(want));
    EXPECT_EQ(cmp.code, 0) << cmp.output;
  }
  // Reads that start and end inside sectors, in pieces of a size unlike any chunk.
  const Outcome piece =
      in_folder("dd if=card-1.img bs=7001 iflag=skip_bytes,count_bytes skip=1000 count=90000 status=none | md5sum");
  const std::string want_piece = card_before.substr(ToolVolume::kPartStart * 512 + 1000, 90000);
  std::ofstream(dir + "piece", std::ios::binary) << want_piece;
  EXPECT_EQ(piece.output, run("md5sum < " + q(dir + "piece")).output);

  for (const std::string file : {"card-1.img", "disk-2.img"}) {
    const Outcome fsck = run("fsck.fat -n " + q(mnt + file));
    const Outcome judge = run("fsck.fat -n " + q(dir + file + ".want"));
    EXPECT_EQ(fsck.code, 0) << file << "\n" << fsck.output;
    EXPECT_TRUE(ToolVolume::clean(fsck)) << file << "\n" << fsck.output;
    EXPECT_EQ(fsck.code, judge.code) << file;
  }

  // Nothing can be written without --writable.
  for (const std::string change : {"dd if=/dev/zero of=card-1.img bs=512 count=1 conv=notrunc status=none",
                                   "touch new.img", "rm card.img"}) {
    const Outcome r = in_folder(change);
    EXPECT_NE(r.code, 0) << change;
    EXPECT_NE(r.output.find("Read-only file system"), std::string::npos) << change << ": " << r.output;
  }
  EXPECT_EQ(run("fusermount3 -u " + q(mnt)).code, 0);
  EXPECT_TRUE(becomes_mounted(mnt, false));
  EXPECT_TRUE(slurp(card->image()) == card_before && slurp(disk) == disk_before) << "the folder wrote to a drive";
}

// A card failing in two places: ddrescue images it through the folder, every good sector equal to
// the card's and the map naming exactly the bad ones; the server says which requests failed and
// serves on.
TEST_F(VemctlRawMount, DdrescueImagesAFailingCardAndItsMapListsExactlyTheBadRanges) {
  if (run("command -v ddrescue").code != 0) GTEST_SKIP() << "ddrescue is not installed (Debian gddrescue)";
  const std::uint32_t bad[][2] = {{5000, 5009}, {20001, 20001}};
  Vememu emu({"--card", card->image(), "--bad-sectors",
              std::to_string(bad[0][0]) + "-" + std::to_string(bad[0][1]) + "," + std::to_string(bad[1][0]) + "-" +
                  std::to_string(bad[1][1])});
  ASSERT_FALSE(emu.path().empty());
  ForegroundMount served(emu.path(), mnt, dir + "server.log", {"--raw"});
  ASSERT_TRUE(becomes_mounted(mnt, true)) << served.log();

  const Outcome r = run("timeout 300 ddrescue -q " + q(mnt + "card.img") + " " + q(dir + "out.img") + " " +
                        q(dir + "out.map") + " 2>&1");
  EXPECT_EQ(r.code, 0) << r.output;
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> want_bad{
      {bad[0][0] * 512ull, (bad[0][1] - bad[0][0] + 1) * 512ull}, {bad[1][0] * 512ull, 512}};
  EXPECT_EQ(map_ranges(slurp(dir + "out.map"), '-'), want_bad) << slurp(dir + "out.map");

  std::string image = slurp(card->image()), out = slurp(dir + "out.img");
  ASSERT_EQ(out.size(), image.size());
  for (const auto& [at, n] : want_bad) {  // ddrescue leaves what it could not read as zeros
    image.replace(at, n, std::string(n, '\0'));
  }
  EXPECT_TRUE(same_bytes(out, image));
  const std::string log = served.log();
  for (const auto& range : bad)
    EXPECT_NE(log.find("card.img: sectors " + std::to_string(range[0])), std::string::npos) << log;
  EXPECT_NE(log.find("not ready"), std::string::npos) << log;
  // Still served: a good sector reads after the bad ones.
  EXPECT_EQ(in_folder("dd if=card.img bs=512 skip=30000 count=1 status=none | wc -c").output, "512\n");
}

// A lost cluster planted on the card, repaired by fsck.fat -a through card-1.img: the volume clean
// afterwards and every file as it was.
TEST_F(VemctlRawMount, FsckRepairsAPlantedLostClusterThroughTheWritablePartitionFile) {
  const std::string wav = *card->get("NAGRANIE.WAV"), pcm = *card->get("Długa nazwa nagrania.pcm");
  card->set_fat(3000, 0xFFFF);  // a chain of one cluster that no entry owns
  ASSERT_FALSE(ToolVolume::clean(card->fsck()));
  const Outcome m = run("timeout 60 " + bin("vemctl") + " --device " + q("emu:" + card->image()) +
                        " --yes mount --raw --writable " + q(mnt));
  ASSERT_EQ(m.code, 0) << m.output;
  const Outcome repair = run("fsck.fat -a " + q(mnt + "card-1.img") + " 2>&1");
  EXPECT_EQ(repair.code, 1) << repair.output;  // errors found and corrected
  EXPECT_NE(repair.output.find("Reclaimed 1 unused cluster"), std::string::npos) << repair.output;
  EXPECT_EQ(run("fusermount3 -u " + q(mnt)).code, 0);
  ASSERT_TRUE(becomes_mounted(mnt, false));
  const Outcome after = card->fsck();
  EXPECT_TRUE(ToolVolume::clean(after)) << after.output;
  EXPECT_TRUE(same_bytes(card->get("NAGRANIE.WAV").value_or(""), wav));
  EXPECT_TRUE(same_bytes(card->get("Długa nazwa nagrania.pcm").value_or(""), pcm));
}

// Writes land on exactly the bytes they cover, the rest of their sectors kept; one reaching past
// the partition file's end is refused whole and the sectors behind the partition stay as they were.
TEST_F(VemctlRawMount, WritesCoverTheirBytesOnlyAndNoneReachesPastThePartition) {
  const Outcome m = run("timeout 60 " + bin("vemctl") + " --device " + q("emu:" + card->image()) +
                        " --yes mount --raw --writable " + q(mnt));
  ASSERT_EQ(m.code, 0) << m.output;
  const std::uint64_t part_bytes = card->part_secs() * 512ull, part_at = ToolVolume::kPartStart * 512ull;
  struct Case {
    std::uint64_t offset;  // in card-1.img
    std::size_t size;
    bool written;
    const char* conv;  // dd's
  };
  const Case cases[] = {
      {1000, 10, true, "notrunc"},                // inside one sector
      {part_bytes - 700, 600, true, "notrunc"},   // across the last two sectors, up to 100 bytes before the end
      {part_bytes - 512, 512, true, "notrunc"},   // the last sector whole
      {part_bytes - 100, 101, false, "notrunc"},  // one byte past the end
      {part_bytes, 512, false, "notrunc"},        // the sector after the partition
      {part_bytes + 4096, 1, false, "notrunc"},
      {0, 4096, true, "fsync"},                   // opened with O_TRUNC, as a drive is written: its size stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.size));
    const std::string before = slurp(card->image());
    const std::string data = make_pc_file(dir + "data", c.size, static_cast<unsigned>(c.offset));
    const Outcome w = run("dd if=" + q(dir + "data") + " of=" + q(mnt + "card-1.img") + " bs=" +
                          std::to_string(c.size) + " oflag=seek_bytes seek=" + std::to_string(c.offset) +
                          " conv=" + c.conv + " status=none 2>&1");
    std::string want = before;
    if (c.written) {
      want.replace(part_at + c.offset, c.size, data);
      EXPECT_EQ(w.code, 0) << w.output;
    } else {
      EXPECT_NE(w.code, 0);
      EXPECT_NE(w.output.find("No space left on device"), std::string::npos) << w.output;
    }
    EXPECT_TRUE(same_bytes(slurp(card->image()), want));
    EXPECT_EQ(fs::file_size(mnt + "card-1.img"), part_bytes);
  }
  const Outcome cut = run("truncate -s 1M " + q(mnt + "card-1.img") + " 2>&1");
  EXPECT_NE(cut.code, 0);
  EXPECT_NE(cut.output.find("Invalid argument"), std::string::npos) << cut.output;
}

TEST_F(VemctlRawMount, WritableWantsTheSectorWriteConfirmed) {
  const Outcome m = run("timeout 60 " + bin("vemctl") + " --device " + q("emu:" + card->image()) +
                        " mount --raw --writable " + q(mnt) + " </dev/null 2>&1");
  EXPECT_EQ(m.code, 1) << m.output;
  EXPECT_NE(m.output.find("the sector write was not confirmed (give --yes)"), std::string::npos) << m.output;
  EXPECT_FALSE(mounted(mnt));
}

}  // namespace
}  // namespace vem::test
