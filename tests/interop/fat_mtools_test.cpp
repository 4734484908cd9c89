// A FAT16 volume made and filled by mkfs.fat, sfdisk and mtools, mounted and listed on the
// emulator: every directory lists as mdir sees it, and the partition fields, the geometry and
// the cluster count agree with sfdisk --dump and fsck.fat -n -v.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/cp1250.h"
#include "fat/directory.h"
#include "support/emu_session.h"
#include "support/tools.h"

namespace vem::test {
namespace {

constexpr std::uint32_t kPartStart = 63, kPartSecs = 81920;

const std::string kLong64 = std::string(60, 'n') + ".wav";
const std::string kLong65 = std::string(61, 'p') + ".wav";
const std::string kLong70 = std::string(66, 'q') + ".wav";
const std::vector<std::string> kDeepPath = {"Music", "Rock", "Deep level 3", "Poziom 4 łódź"};

std::string tools_env() { return "MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8 "; }

class MtoolsVolume : public EmuSessionTest {
 protected:
  // Each test runs in a process of its own, in parallel with the others: one volume each.
  static std::string dir() { return ::testing::TempDir() + "vem_fat_mtools_" + std::to_string(::getpid()) + "/"; }
  static std::string image() { return dir() + "card.img"; }
  static std::string on(const std::string& path) { return "-i " + q(image() + "@@63S") + " " + q("::" + path); }

  static void sh(const std::string& command) {
    const Outcome r = run("(" + tools_env() + command + ") </dev/null");  // mtools must never wait for an answer
    ASSERT_EQ(r.code, 0) << command << "\n" << r.output;
  }
  static void put(const std::string& name, std::size_t size) {
    const std::string src = dir() + "src.bin";
    {
      std::ofstream f(src, std::ios::binary | std::ios::trunc);
      for (std::size_t i = 0; i < size; ++i) f.put(static_cast<char>(i * 13 + size));
    }
    sh("mcopy " + on(name).replace(0, 0, q(src) + " "));
  }

  static void SetUpTestSuite() {
    fresh_dir("vem_fat_mtools_" + std::to_string(::getpid()));
    sh("truncate -s " + std::to_string((kPartStart + kPartSecs + 64) * 512) + " " + q(image()));
    sh("printf 'start=63, size=81920, type=6\\n' | sfdisk -q " + q(image()));
    sh("mkfs.fat -F 16 -r 1024 --offset=63 " + q(image()) + " " + std::to_string(kPartSecs / 2) + " >/dev/null");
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

  // What the recorder list holds for a directory as mdir lists it: long name or 8.3 form, its
  // column, "." left out, directories first, each group in the list's order.
  static std::vector<std::string> expected_items(const std::string& path, bool root) {
    const Outcome r = run(tools_env() + "mdir " + on(path));
    EXPECT_EQ(r.code, 0) << r.output;
    static const std::regex line(
        R"(^(.*?) +(<DIR>|[0-9]+) +[0-9]{4}-[0-9]{2}-[0-9]{2} +[0-9]{1,2}:[0-9]{2}(?:  (.*)| ?)$)");
    std::vector<std::string> dirs, files;
    std::istringstream in(r.output);
    for (std::string l; std::getline(in, l);) {
      std::smatch m;
      if (!std::regex_match(l, m, line)) continue;
      const std::string prefix = m[1];
      std::string name = from_utf8(m[3].str());
      if (name.empty() || name.size() > 65) {  // no long name, or one of more than five pieces
        std::string base = prefix.substr(0, 8), ext = prefix.size() > 9 ? prefix.substr(9) : "";
        base.resize(8, ' ');
        ext.resize(3, ' ');
        name = base + "." + ext;
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      if (!root && name == ".       .   ") continue;
      const bool is_dir = m[2] == "<DIR>";
      (is_dir ? dirs : files).push_back(name + " / " + (is_dir ? "<D>" : Rozmiar_xky(std::stoul(m[2]))));
    }
    auto order = [](const std::string& a, const std::string& b) { return compare_text_nocase(a, b) < 0; };
    std::stable_sort(dirs.begin(), dirs.end(), order);
    std::stable_sort(files.begin(), files.end(), order);
    dirs.insert(dirs.end(), files.begin(), files.end());
    return dirs;
  }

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
  const std::vector<std::string> want = expected_items("", true);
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
    EXPECT_EQ(items(), expected_items(path, false)) << path;
  }
  for (std::size_t up = kDeepPath.size(); up > 0; --up) enter("..      .   ");
  EXPECT_EQ(form().text("Edit12"), " R O O T ");
  EXPECT_EQ(items(), expected_items("", true));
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

  const std::string part = dir() + "part.img";
  ASSERT_EQ(run("dd if=" + q(image()) + " of=" + q(part) + " bs=512 skip=63 count=81920 status=none").code, 0);
  const Outcome fsck = run("fsck.fat -n -v " + q(part));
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
  const Outcome free = run(tools_env() + "mdir " + on(""));
  ASSERT_TRUE(std::regex_search(free.output, m, std::regex(R"(([0-9 ]+) bytes free)")));
  std::string digits = m[1];
  digits.erase(std::remove(digits.begin(), digits.end(), ' '), digits.end());
  EXPECT_EQ(form().text("Label21"), std::to_string(std::stoull(digits) / 1024 - 2 * v.Sec_per_clus / 2) + " kB");
}

}  // namespace
}  // namespace vem::test
