// A FAT16 volume made and filled by mkfs.fat, sfdisk and mtools, mounted and listed on the
// emulator: every directory lists as mdir sees it, and the partition fields, the geometry and
// the cluster count agree with sfdisk --dump and fsck.fat -n -v.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "base/cp1250.h"
#include "fat/directory.h"
#include "support/emu_session.h"
#include "support/mtools.h"
#include "support/tools.h"

namespace vem::test {
namespace {

constexpr std::uint32_t kPartSecs = 81920;

const std::string kLong64 = std::string(60, 'n') + ".wav";
const std::string kLong65 = std::string(61, 'p') + ".wav";
const std::string kLong70 = std::string(66, 'q') + ".wav";
const std::vector<std::string> kDeepPath = {"Music", "Rock", "Deep level 3", "Poziom 4 łódź"};

class MtoolsVolume : public EmuSessionTest {
 protected:
  // One folder per test process: ctest runs each test in its own process, maybe side by side.
  static std::string dir() { return ::testing::TempDir() + "vem_fat_mtools_" + std::to_string(::getpid()) + "/"; }
  static std::string image() { return dir() + "card.img"; }
  static inline std::unique_ptr<ToolVolume> vol;

  static void sh(const std::string& command) {
    const Outcome r = vol->sh(command);
    ASSERT_EQ(r.code, 0) << command << "\n" << r.output;
  }
  static void put(const std::string& name, std::size_t size) { ASSERT_TRUE(vol->put(name, size)) << name; }
  static std::string on(const std::string& path) { return vol->on(path); }

  static void SetUpTestSuite() {
    std::filesystem::remove_all(dir());
    std::filesystem::create_directories(dir());
    vol = std::make_unique<ToolVolume>(image(), kPartSecs);
    // Names: an all-lowercase 8.3 name, an upper-case one, Polish letters, 12, 13, 26, 64, 65
    // and 70 characters; sizes around every step of the size column; an empty file.
    put("readme.txt", 3);
    put("README2.TXT", 42);
    put("Zażółć gęślą jaźń.txt", 7);
    put("ABCDEFGHIJKL", 12);
    put("Nagrania 2007", 13);
    put("abcdefghijklmnopqrstuvwxyz", 26);
    put(kLong64, 64);
    put(kLong65, 65);
    put(kLong70, 70);
    put("pusty.txt", 0);
    for (std::size_t size : {999u, 1000u, 9999u, 10000u, 99999u, 100000u, 999999u, 1000000u, 1300000u})
      put("size " + std::to_string(size) + ".bin", size);
    // Deleted entries, and a file that fills the holes they leave (fragmented).
    for (int i = 0; i < 12; ++i) put("frag" + std::to_string(i) + ".bin", 5000);
    put("Usunięty plik.txt", 10);
    for (int i = 0; i < 12; i += 2) sh("mdel " + on("frag" + std::to_string(i) + ".bin"));
    sh("mdel " + on("Usunięty plik.txt"));
    put("fragmented.bin", 30000);
    // Directories several levels deep; Music grows over several clusters between root files.
    std::string path;
    for (const std::string& d : kDeepPath) {
      path += (path.empty() ? "" : "/") + d;
      sh("mmd " + on(path));
    }
    put(path + "/końcowy.txt", 11);
    sh("mmd " + on("sub") + " " + on("EMPTYDIR"));
    for (int i = 0; i < 90; ++i) {
      put("Music/utwór numer " + std::to_string(i) + ".mp3", 100 + static_cast<std::size_t>(i));
      if (i % 30 == 0) put("between " + std::to_string(i) + ".txt", 1);
    }
    sh("mdel " + on("Music/utwór numer 5.mp3"));
  }
  static void TearDownTestSuite() {
    vol.reset();
    std::filesystem::remove_all(dir());
  }
  static std::vector<std::string> expected_items(const std::string& path) { return vol->expected_items(path); }

  void mount() {
    start(image());
    ident(0);
    ASSERT_EQ(st().vol.Vol_mounted, 1) << form().text("Label1");
  }
  // The list item name of an entry of the current directory, by its long name.
  std::string item_named(const std::string& utf8) {
    const std::string name = from_utf8(utf8);
    return find_item(name) >= 0 ? name : std::string();
  }
};

TEST_F(MtoolsVolume, TheRootListsAsMdirSeesIt) {
  mount();
  const std::vector<std::string> want = expected_items("");
  EXPECT_EQ(items(), want);
  // The cases that matter are there at all.
  for (const std::string& name : {std::string("README  .TXT /   3"), std::string("PUSTY   .TXT /   0"),
                                  w1250("Zażółć gęślą jaźń.txt /   7"), kLong64 + " /  64", kLong65 + " /  65",
                                  std::string("size 1300000.bin / 1M3"), std::string("fragmented.bin / 30k")})
    EXPECT_NE(std::find(want.begin(), want.end(), name), want.end()) << name;
  EXPECT_NE(std::find(want.begin(), want.end(), "FRAG1   .BIN / 5k0"), want.end());
  EXPECT_EQ(std::find(want.begin(), want.end(), "FRAG0   .BIN / 5k0"), want.end());  // deleted
}

TEST_F(MtoolsVolume, EveryDirectoryListsAsMdirSeesIt) {
  mount();
  std::string path;
  for (const std::string& d : kDeepPath) {
    const std::string name = item_named(d);
    ASSERT_FALSE(name.empty()) << d;
    enter(name);
    path += (path.empty() ? "" : "/") + d;
    EXPECT_EQ(form().text("Edit12"), name);
    EXPECT_EQ(items(), expected_items(path)) << path;
  }
  for (std::size_t up = kDeepPath.size(); up > 0; --up) enter("..      .   ");
  EXPECT_EQ(form().text("Edit12"), " R O O T ");
  EXPECT_EQ(items(), expected_items(""));
  for (const std::string& d : {std::string("SUB     .   "), std::string("EMPTYDIR.   ")}) {
    enter(d);
    EXPECT_EQ(items(), std::vector<std::string>{"..      .    / <D>"}) << d;
    enter("..      .   ");
  }
  // Music spans several clusters, not side by side.
  enter(item_named("Music"));
  EXPECT_GT(st().dir.Dir_count, 64u);
  EXPECT_NE(st().dir.Clus_list[1], st().dir.Clus_list[0] + 1);
}

TEST_F(MtoolsVolume, PartitionGeometryAndClusterCountAgreeWithSfdiskAndFsck) {
  mount();
  const Outcome dump = run("sfdisk --dump " + q(image()));
  ASSERT_EQ(dump.code, 0) << dump.output;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(dump.output, m, std::regex(R"(start= *([0-9]+), size= *([0-9]+), type=([0-9a-f]+))")));
  char hex[16];
  std::snprintf(hex, sizeof hex, "PS:%08X", static_cast<unsigned>(std::stoul(m[1])));
  EXPECT_EQ(form().text("Edit8"), hex);
  EXPECT_EQ(form().text("Edit7"), std::to_string(std::stoul(m[2]) / 2) + " kB");
  EXPECT_EQ(form().text("Edit9"), "ID:0" + m[3].str());

  const Outcome fsck = vol->fsck(true);
  auto field = [&](const std::string& pattern) -> std::uint32_t {
    std::smatch f;
    EXPECT_TRUE(std::regex_search(fsck.output, f, std::regex(pattern))) << pattern << "\n" << fsck.output;
    return f.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(f[1]));
  };
  const VolumeState& v = st().vol;
  EXPECT_EQ(v.Sec_per_clus * 512u, field(R"(([0-9]+) bytes per cluster)"));
  EXPECT_EQ(v.Fat1_start - v.Part_start, field(R"(First FAT starts at byte [0-9]+ \(sector ([0-9]+)\))"));
  EXPECT_EQ(v.Fat2_start - v.Fat1_start, field(R"(\(= ([0-9]+) sectors\))"));
  EXPECT_EQ(v.Root_start - v.Part_start, field(R"(Root directory starts at byte [0-9]+ \(sector ([0-9]+)\))"));
  EXPECT_EQ(st().dir.Dir_count, field(R"(([0-9]+) root directory entries)"));
  EXPECT_EQ(v.Data_start - v.Part_start, field(R"(Data area starts at byte [0-9]+ \(sector ([0-9]+)\))"));
  EXPECT_EQ(v.Clus_count[0], field(R"(([0-9]+) data clusters)"));
  // mdir counts every free cluster; the free space shown leaves out the last two cluster
  // numbers (free on this volume), as the count stops below the cluster count.
  const Outcome free = vol->mdir("");
  ASSERT_TRUE(std::regex_search(free.output, m, std::regex(R"(([0-9 ]+) bytes free)")));
  std::string digits = m[1];
  digits.erase(std::remove(digits.begin(), digits.end(), ' '), digits.end());
  EXPECT_EQ(form().text("Label21"), std::to_string(std::stoull(digits) / 1024 - 2 * v.Sec_per_clus / 2) + " kB");
}

TEST_F(MtoolsVolume, VemctlListsAndShowsTheFreeSpaceAsTheWindowDoes) {
  const std::string vemctl = bin("vemctl") + " --device " + q("emu:" + image()) + " ";
  for (const std::string& path : {std::string(""), std::string("music/ROCK/deep level 3"), std::string("Music/.."),
                                  std::string("Music/Rock/Deep level 3/poziom 4 łódź")}) {
    const Outcome r = run(vemctl + "ls " + q(path));
    ASSERT_EQ(r.code, 0) << path << "\n" << r.output;
    std::string real = path == "Music/.."    ? ""
                       : path == ""          ? ""
                       : path.front() == 'm' ? "Music/Rock/Deep level 3"
                                             : path;
    // In the list's order, each name as mdir shows it: a long name in full (the root's one beyond
    // the 64 characters the window keeps too), an 8.3 name without padding and in the case its
    // flags give.
    std::string want;
    for (const std::string& item : vol->shown_items(real)) want += item + "\n";
    EXPECT_EQ(r.output, want) << path;
  }
  const Outcome missing = run(vemctl + "ls Music/Nothing");
  EXPECT_NE(missing.code, 0);
  EXPECT_NE(missing.output.find("no directory 'Nothing'"), std::string::npos) << missing.output;
  const Outcome file = run(vemctl + "ls pusty.txt");
  EXPECT_NE(file.code, 0) << file.output;

  // vemctl first: while this program's recorder holds the image, another is refused.
  const Outcome df = run(vemctl + "df");
  const Outcome id = run(vemctl + "ident");
  mount();
  ASSERT_EQ(df.code, 0) << df.output;
  EXPECT_EQ(df.output, form().text("Label21") + "\n");
  ASSERT_EQ(id.code, 0) << id.output;
  EXPECT_NE(
      id.output.find("partition: 40960 kB PS:0000003F ID:06\nvolume: A: SPC:04 FS:50, free " + form().text("Label21")),
      std::string::npos)
      << id.output;
}

// A volume mkfs.fat made stops short of its partition (10000 sectors, the volume's own count a
// whole number of tracks below): its clusters end where the volume ends, so a put that fills the
// card takes none past it.
TEST(ShortVolume, ACardFilledToTheLastClusterTakesNoneBeyondTheVolume) {
  const std::string dir = ::testing::TempDir() + "vem_short_volume_" + std::to_string(::getpid()) + "/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const ToolVolume vol(dir + "card.img", 10000, 2);
  const Outcome info = vol.fsck(true);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info.output, m, std::regex(R"(([0-9]+) data clusters)"))) << info.output;
  const std::uint64_t clusters = std::stoull(m[1]);
  // More than the volume holds, in files of a few clusters each.
  const std::string pc = dir + "pc/";
  std::filesystem::create_directories(pc);
  const std::size_t cluster = vol.sec_per_clus() * 512u;
  for (std::size_t i = 0; i * 8 < clusters + 64; ++i)
    std::ofstream(pc + "F" + std::to_string(i) + ".BIN", std::ios::binary) << std::string(8 * cluster, static_cast<char>('a' + i % 26));
  const Outcome put = run(bin("vemctl") + " --device " + q("emu:" + vol.image()) + " put -r " + q(pc) + " 2>&1");
  EXPECT_NE(put.output.find("the volume is full"), std::string::npos) << put.output;
  const Outcome after = vol.fsck();
  EXPECT_TRUE(ToolVolume::clean(after)) << after.output;
  EXPECT_EQ(after.output.find("out of range"), std::string::npos) << after.output;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vem::test
