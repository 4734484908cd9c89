// Writes into a directory the program reads only in part: a chain longer than the list holds, or
// one that loops. A name past the cut would be taken for a new one, so "<" and MD refuse, say
// why and fail; mtools then finds every entry once and nothing new.

#include <gtest/gtest.h>

#include <string>

#include "support/dir_entries.h"
#include "support/fat_image.h"
#include "support/tools.h"

namespace vem::test {
namespace {

// How often `word` appears in what mdir lists of `dir` on the card.
int listed(const std::string& image, const std::string& dir, const std::string& word) {
  const Outcome r = run("MTOOLS_SKIP_CHECK=1 mdir -a -i " + q(image + "@@32256") + " " + q("::" + dir));
  int n = 0;
  for (std::size_t at = r.output.find(word); at != std::string::npos; at = r.output.find(word, at + 1)) ++n;
  return n;
}

TEST(PartialDirWrites, PutAndMkdirIntoADirectoryReadInPartAreRefusedWithTheReason) {
  const std::string dir = fresh_dir("partial_dir_writes");
  FatImage img(dir + "card.img", 60000);
  img.add(0, {.lba = 63, .sectors = 50000});
  img.root_entries(entries(
      [](DirWriter& w) { w.put(short_entry("LONG       ", 0x10, 100)).put(short_entry("LOOP       ", 0x10, 60)); }));
  Entry gone = short_entry("GONE    TXT");
  gone[0] = 0xE5;
  // LONG: 70 clusters of 64 entries, of which the list holds 64 clusters; PAST.TXT lies behind.
  std::vector<std::uint32_t> chain;
  for (std::uint32_t c = 100; c < 170; ++c) chain.push_back(c);
  img.chain(chain);
  img.cluster_entries(100, entries([&](DirWriter& w) {
                        w.put(short_entry(".          ", 0x10, 100)).put(short_entry("..         ", 0x10, 0));
                        for (int i = 2; i < 64; ++i) w.put(gone);
                      }));
  for (std::uint32_t c = 101; c < 165; ++c) img.cluster_entries(c, std::vector<Entry>(64, gone));
  img.cluster_entries(165, entries([](DirWriter& w) { w.put(short_entry("PAST    TXT", 0x20, 0, 0)); }));
  // LOOP: 60 -> 61 -> 60.
  img.cluster_entries(60, entries([&](DirWriter& w) {
                        w.put(short_entry(".          ", 0x10, 60)).put(short_entry("..         ", 0x10, 0));
                        for (int i = 2; i < 64; ++i) w.put(gone);
                      }));
  img.cluster_entries(61, entries([](DirWriter& w) { w.put(short_entry("INLOOP  TXT", 0x20, 0, 0)); }));
  img.set_fat(60, 61);
  img.set_fat(61, 60);
  ASSERT_EQ(listed(img.path(), "LONG", "PAST"), 1);

  const std::string pc = dir + "PAST.TXT";
  make_pc_file(pc, 3000, 7);
  const std::string vemctl = bin("vemctl") + " --device " + q("emu:" + img.path()) + " ";
  struct Case {
    std::string args, where, word;
  };
  for (const Case& c :
       {Case{"put " + q(pc) + " LONG", "LONG", "PAST"}, Case{"put --overwrite " + q(pc) + " LONG", "LONG", "PAST"},
        Case{"put " + q(pc) + " LOOP", "LOOP", "PAST"}, Case{"mkdir LONG/NEU", "LONG", "NEU"},
        Case{"mkdir LOOP/NEU", "LOOP", "NEU"}}) {
    const Outcome r = run(vemctl + c.args);
    EXPECT_NE(r.code, 0) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find("read only in part"), std::string::npos) << c.args << "\n" << r.output;
    EXPECT_EQ(listed(img.path(), c.where, c.word), c.where == "LONG" && c.word == "PAST" ? 1 : 0) << c.args;
  }
}

}  // namespace
}  // namespace vem::test
