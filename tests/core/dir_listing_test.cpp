// The pure listing pass on a plain byte array: no Session, no driver, no emulator.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fat/dir_listing.h"
#include "support/dir_entries.h"

namespace vem::test {
namespace {

// Builds directories of 32-byte entries in a zeroed array and checks what list_directory returns
// for them. DirWriter fills the array from the front, view() passes on its first count entries,
// and the result holds the item texts, the index of the last entry examined and the state of long
// name gathering.
struct Dir {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(32 * 16, 0);
  DirWriter w{bytes.data()};
  DirView view(std::uint32_t count = 16) const { return {bytes.data(), count}; }
};

TEST(DirListing, ItemsInDirectoryOrderAndWhereEachRuleStops) {
  Dir d;
  d.w.put(short_entry(".          ", 0x10, 9)).put(short_entry("ZED     TXT", 0x20, 0, 5));
  d.w.named("a long name", "ALONGN~1   ", 0x10, 7, 0);  // entries 2..3
  d.w.end_mark().put(short_entry("AFTER   TXT", 0x20, 0, 1000));
  struct Case {
    bool root;
    std::vector<std::string> items;
    std::int32_t last;
  };
  // The root pass lists the dot entry and runs on past the end mark at index 4 to the last of 16
  // entries. The subdirectory pass leaves the dot entry out and stops on the mark.
  for (const Case& c :
       {Case{true, {".       .    / <D>", "ZED     .TXT /   5", "a long name / <D>", "AFTER   .TXT / 1k0"}, 15},
        Case{false, {"ZED     .TXT /   5", "a long name / <D>"}, 4}}) {
    SCOPED_TRACE(c.root ? "root" : "subdirectory");
    const DirListing l = list_directory(d.view(), c.root);
    EXPECT_EQ(l.items, c.items);
    EXPECT_EQ(l.last, c.last);
    EXPECT_EQ(l.gather.seen, 0);  // the set was composed into its short entry
    EXPECT_EQ(l.gather.pieces[0], d.view().entry(2));
  }
}

TEST(DirListing, APassEndingOnLongNameEntriesKeepsThemGathered) {
  Dir d;
  d.w.put(short_entry("FIRST   TXT", 0x20, 0, 1));
  const Entry alias = short_entry("SECOND~1TXT", 0x20, 0, 2);
  d.w.put(long_entries(utf16("second name.txt"), LFN_CRC(alias.data())));  // entries 1..2
  // The 15-character name takes two long entries at 13 characters each. Three entries in view cut
  // the pass off before any short entry could use them up.
  const DirListing l = list_directory(d.view(3), true);
  EXPECT_EQ(l.items, std::vector<std::string>{"FIRST   .TXT /   1"});
  EXPECT_EQ(l.last, 2);
  EXPECT_EQ(l.gather.seen, 2);
  EXPECT_EQ(l.gather.parts, 2);
  EXPECT_EQ(l.gather.filled, 0b11);
}

TEST(DirListing, AnEmptyViewListsNothingAndExaminesNothing) {
  Dir d;
  d.w.put(short_entry("HIDDEN  TXT", 0x20, 0, 1));
  // Entry 0 is in use, so the count of 0 alone keeps it out.
  const DirListing l = list_directory(d.view(0), true);
  EXPECT_TRUE(l.items.empty());
  EXPECT_EQ(l.last, -1);
}

}  // namespace
}  // namespace vem::test
