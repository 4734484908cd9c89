// The pure directory searches on a plain byte array: no Session, no driver, no emulator.

#include <gtest/gtest.h>

#include <vector>

#include "fat/dir_search.h"
#include "support/dir_entries.h"

namespace vem::test {
namespace {

struct Dir {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(32 * 64, 0);
  DirWriter w{bytes.data()};
  DirView view(std::uint32_t count = 64) const { return {bytes.data(), count}; }
};

TEST(DirSearch, FindsByTheShownNameAndSaysWhereThePassStopped) {
  Dir d;
  d.w.put(short_entry("README  TXT", 0x20, 3, 42));
  d.w.named("Nagranie 2007 b", "NAGRAN~1   ", 0x10, 7, 0);  // entries 1..3
  d.w.put(short_entry("SHORT   TXT"));
  struct Case {
    std::string sought;
    std::int32_t index, last;
    std::string name;
    bool is_long;
  };
  for (const Case& c :
       {Case{"readme.txt", 0, 0, "README  .TXT", false}, Case{"NAGRANIE 2007 B", 3, 3, "Nagranie 2007 b", true},
        Case{"short.txt", 4, 4, "SHORT   .TXT", false},
        // a miss runs to the end mark: the last name compared is the last short entry's
        Case{"none", -1, 5, "SHORT   .TXT", false}}) {
    SCOPED_TRACE(c.sought);
    const NameHit hit = find_by_name(d.view(), c.sought);
    EXPECT_EQ(hit.index, c.index);
    EXPECT_EQ(hit.last, c.last);
    EXPECT_TRUE(hit.compared);
    EXPECT_EQ(hit.name, c.name);
    EXPECT_EQ(hit.is_long, c.is_long);
    EXPECT_EQ(hit.gather.seen, 0);  // a short entry was the last one composed
  }
  // The pieces met stay known for the whole pass, as the slots of Entry_block keep them.
  const NameHit hit = find_by_name(d.view(), "none");
  EXPECT_EQ(hit.gather.pieces[0], d.view().entry(2));
  EXPECT_EQ(hit.gather.pieces[1], d.view().entry(1));
}

TEST(DirSearch, APassThatEndsInsideALongNameSetSaysSo) {
  Dir d;
  d.w.named("Nagranie 2007 b", "NAGRAN~1   ", 0x10, 7, 0);
  d.bytes[2 * 32] = 0;  // the short entry is gone: an end mark follows the set
  const NameHit hit = find_by_name(d.view(), "x");
  EXPECT_EQ(hit.index, -1);
  EXPECT_EQ(hit.last, 2);
  EXPECT_FALSE(hit.compared);
  EXPECT_TRUE(hit.last_was_long);
  EXPECT_EQ(hit.gather.seen, 2);
  EXPECT_EQ(hit.gather.parts, 2);
  EXPECT_EQ(find_by_name(d.view(0), "x").last, -1);
}

TEST(DirSearch, ShortFormsFreeSlotsRunsAndUsedEntries) {
  Dir d;
  for (int i = 0; i < 10; ++i) d.w.put(short_entry("FILE" + std::to_string(i) + "   TXT"));
  d.bytes[5 * 32] = 0xE5;
  for (int i : {7, 8, 9}) d.bytes[static_cast<std::size_t>(i) * 32] = 0xE5;
  const DirView v = d.view(12);
  const ShortHit s = find_short(v, "FILE3   .TXT");
  EXPECT_EQ(s.index, 3);
  EXPECT_EQ(s.last, 3);
  EXPECT_EQ(find_short(v, "FILE3").index, -1);        // a shorter form never matches
  EXPECT_EQ(find_short(v, "FILEX   .TXT").last, 10);  // the end mark stops it
  EXPECT_EQ(first_free(v, 0), 5);
  EXPECT_EQ(first_free(v, 6), 7);
  EXPECT_EQ(first_free(v, 12), -1);
  const SlotRun two = slot_run(v, 2);
  EXPECT_TRUE(two.ok);
  EXPECT_EQ(two.first, 7);
  EXPECT_EQ(two.short_slot, 9);
  EXPECT_EQ(slot_run(v, 0).short_slot, 5);
  EXPECT_FALSE(slot_run(d.view(10), 3).ok);
  EXPECT_EQ(used_entries(v), 6u);
}

TEST(DirSearch, ShortNamesAreTakenCaseInsensitivelyAndOnlyByLiveEntries) {
  Dir d;
  d.w.named("My Song.wav", "MYSONG~1WAV", 0x20, 3, 10);
  d.w.put(short_entry("deleted TXT")).put(short_entry("VOLUME     ", 0x08));
  d.bytes[2 * 32] = 0xE5;
  const DirView v = d.view();
  const auto taken = [&](const char* name11) {
    return find_short_name(v, reinterpret_cast<const std::uint8_t*>(name11)) >= 0;
  };
  EXPECT_EQ(find_short_name(v, reinterpret_cast<const std::uint8_t*>("MYSONG~1WAV")), 1);
  EXPECT_TRUE(taken("MYSONG~1WAV"));
  EXPECT_TRUE(taken("mysong~1wav"));
  EXPECT_FALSE(taken("MY SONG WAV"));
  EXPECT_FALSE(
      taken("\xE5"
            "eleted TXT"));
  EXPECT_FALSE(taken("VOLUME     "));
}

}  // namespace
}  // namespace vem::test
