// The listing pass and the lookups on hand-made directories in Dir_buf.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "base/cp1250.h"
#include "fat/directory.h"
#include "fat/lookup.h"
#include "support/dir_entries.h"
#include "support/session_fixture.h"

namespace vem::test {
namespace {

// Runs the listing pass over directories written straight into Dir_buf and compares the items that
// end up in ListBox1. Each test fills the buffer through dir(), which also sets the entry count,
// and then calls the pass as for the root or for a subdirectory. The later tests look at what the
// pass leaves in the session state, and check that a listed item leads back to its entry through
// Szukaj_Plik. The buffers and counters belong to the session, so they carry over from one pass to
// the next within a test.
class FatDirTest : public FakeSessionTest {
 protected:
  void SetUp() override {
    start();
    st().vol.Sec_per_clus = 4;
  }
  // Fills Dir_buf (zeros behind what `fill` writes) and sets Dir_count.
  void dir(const std::function<void(DirWriter&)>& fill, std::uint32_t count = 64) {
    // Without this, entries of the case before would remain behind a shorter new directory, and a
    // root pass, which reads on past the end mark, would list them.
    st().Dir_buf.fill(0);
    DirWriter w(st().Dir_buf.data());
    fill(w);
    st().dir.Dir_count = count;
  }
  std::vector<std::string> listed(bool root) {
    session->directory().list_pass(root);
    return form().items("ListBox1");
  }
};

// One directory and its exact list: fill writes the entries, root is handed to the pass, and items
// holds the expected lines in list order.
struct ListCase {
  const char* what;
  bool root;
  std::function<void(DirWriter&)> fill;
  std::vector<std::string> items;
};

TEST_F(FatDirTest, ListsEntriesAsTheRecorderListShowsThem) {
  // 65 characters fill exactly five pieces of 13, the largest set the list still shows by its long
  // name.
  const std::string long65(65, 'L');
  const std::vector<ListCase> cases = {
      {"empty root", true, [](DirWriter&) {}, {}},
      {"short names, long names, directories first",
       true,
       [](DirWriter& w) {
         // Sizes take a column of three characters: 42 is padded to " 42" and 1000 becomes "1k0".
         // Short names keep their blanks up to eight characters before the dot.
         w.put(short_entry("README  TXT", 0x20, 3, 42))
             .named("Nagranie 1.wav", "NAGRAN~1WAV", 0x20, 4, 1000)
             .put(short_entry("MUSIC      ", 0x10, 5))
             .named("alpha dir", "ALPHAD~1   ", 0x10, 6, 0)
             .put(short_entry("EMPTY      ", 0x20, 0, 0));
       },
       {"alpha dir / <D>", "MUSIC   .    / <D>", "EMPTY   .    /   0", "Nagranie 1.wav / 1k0", "README  .TXT /  42"}},
      {"root lists what lies after an end mark",
       true,
       [](DirWriter& w) {
         w.put(short_entry("A       TXT", 0x20, 0, 1)).end_mark().put(short_entry("B       TXT", 0x20, 0, 2));
       },
       {"A       .TXT /   1", "B       .TXT /   2"}},
      {"subdirectory stops at the end mark and leaves out the dot entry",
       false,
       [](DirWriter& w) {
         // Only "." is left out; ".." appears as a directory. B lies behind the end mark and is
         // missing here, while the root case above lists it.
         w.put(short_entry(".          ", 0x10, 9)).put(short_entry("..         ", 0x10, 0));
         w.put(short_entry("A       TXT", 0x20, 0, 1)).end_mark().put(short_entry("B       TXT", 0x20, 0, 2));
       },
       {"..      .    / <D>", "A       .TXT /   1"}},
      {"deleted entries are not listed; every other first byte is a name's",
       true,
       [](DirWriter& w) {
         Entry del = short_entry("XGONE   TXT", 0x20, 0, 5);
         del[0] = 0xE5;
         Entry high = short_entry("XHIGH   TXT", 0x20, 0, 5);
         high[0] = 0x8C;  // an alias of "Świąteczny" written under code page 1250
         Entry del_char = short_entry("XDEL    TXT", 0x20, 0, 5);
         del_char[0] = 0x7F;
         // The item keeps the byte 0x05 as it is stored; the list does not turn it back into 0xE5.
         Entry e5 = short_entry("XE5     TXT", 0x20, 0, 5);
         e5[0] = 0x05;  // a name beginning with 0xE5
         Entry top = short_entry("XTOP    TXT", 0x20, 0, 5);
         top[0] = 0xFF;
         w.put(del).put(high).put(short_entry("KEEP    TXT", 0x20, 0, 5)).put(del_char).put(e5).put(top);
       },
       {"\x05" "E5     .TXT /   5", "KEEP    .TXT /   5", "\x8C" "HIGH   .TXT /   5", "\x7F" "DEL    .TXT /   5",
        "\xFF" "TOP    .TXT /   5"}},  // 0x8C is "Ś", sorted behind "S"
      {"only attribute 0x10 is a directory; a label is listed like a file",
       true,
       [](DirWriter& w) {
         // 0x30 and 0x11 both contain the directory bit, but the whole attribute byte has to equal
         // 0x10, so these two show a size instead of <D> and sort among the files.
         w.put(short_entry("ARCH       ", 0x30, 7)).put(short_entry("RO         ", 0x11, 8));
         w.put(short_entry("VOLUME     ", 0x08, 0, 0));
       },
       {"ARCH    .    /   0", "RO      .    /   0", "VOLUME  .    /   0"}},
      {"a wrong checksum shows the 8.3 form",
       true,
       [](DirWriter& w) { w.named("Long name.txt", "LONGNA~1TXT", 0x20, 3, 10, true); },
       {"LONGNA~1.TXT /  10"}},
      {"a set missing a piece shows the 8.3 form",
       true,
       [](DirWriter& w) {
         // 22 characters make two pieces. The set is built with checksum 0 and given the right one
         // below, so the missing piece is the only reason to fall back to the 8.3 form.
         std::vector<Entry> set = long_entries(utf16("a name of twenty chars"), 0);
         const Entry s = short_entry("ANAMEO~1   ", 0x20, 3, 10);
         for (Entry& e : set) e[13] = LFN_CRC(s.data());
         set.pop_back();  // piece 1
         w.put(set).put(s);
       },
       {"ANAMEO~1.    /  10"}},
      {"a set met in reverse order still gives its name",
       true,
       [](DirWriter& w) {
         const Entry s = short_entry("ANAMEO~1   ", 0x20, 3, 10);
         std::vector<Entry> set = long_entries(utf16("a name of twenty chars"), LFN_CRC(s.data()));
         // set[1] is piece 1 and set[0] the flagged piece 2, the opposite of disk order. The pass
         // files each piece by its number, so the name still comes out whole.
         w.put(set[1]).put(set[0]).put(s);
       },
       {"a name of twenty chars /  10"}},
      {"stale pieces of an earlier set are not used",
       true,
       [](DirWriter& w) {
         // A set carrying SECOND's checksum in front of another entry, then a lone flagged piece 2
         // of SECOND: piece 1 in Entry_block is the stale one of the first set.
         const Entry first = short_entry("FIRST   TXT", 0x20, 3, 1);
         const Entry second = short_entry("SECOND  TXT", 0x20, 4, 2);
         w.put(long_entries(utf16("first long name.txt"), LFN_CRC(second.data()))).put(first);
         // The old piece 1 has a fitting number and a fitting checksum. Only the record of which
         // pieces arrived with this set keeps it out of SECOND's name.
         w.put(long_entries(utf16("second long name.txt"), LFN_CRC(second.data()))[0]).put(second);
       },
       {"FIRST   .TXT /   1", "SECOND  .TXT /   2"}},
      {"a name of more than five pieces shows the 8.3 form",
       true,
       [](DirWriter& w) {
         const Entry s = short_entry("TOOLON~1   ", 0x20, 3, 10);
         // 70 characters need six pieces, one more than the pass accepts.
         w.put(long_entries(utf16(std::string(70, 'z')), LFN_CRC(s.data()))).put(s);
       },
       {"TOOLON~1.    /  10"}},
      {"a 65-character name gives a 71-character item",
       true,
       [long65](DirWriter& w) { w.named(long65, "LLLLLL~1   ", 0x20, 3, 999); },
       {long65 + " / 999"}},
      {"Polish letters come out as Windows-1250 bytes",
       true,
       [](DirWriter& w) { w.named("Zażółć gęślą.txt", "ZA____~1TXT", 0x20, 3, 7); },
       {w1250("Zażółć gęślą.txt") + " /   7"}},
  };
  // All cases share one session, so items or long-name state left over from one case would show up
  // in the next.
  for (const ListCase& c : cases) {
    dir(c.fill);
    EXPECT_EQ(listed(c.root), c.items) << c.what;
  }
}

TEST_F(FatDirTest, DirectoriesComeFirstEachGroupInItsSortedOrder) {
  // The file names mix cases on purpose: by byte value B would come before a, but the expected
  // order is a, B, c.
  dir([](DirWriter& w) {
    w.put(short_entry("c       TXT", 0x20, 0, 1)).put(short_entry("b          ", 0x10, 3));
    w.put(short_entry("B       TXT", 0x20, 0, 1)).put(short_entry("A          ", 0x10, 4));
    w.put(short_entry("a       TXT", 0x20, 0, 1));
  });
  const std::vector<std::string> items = listed(true);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0], "A       .    / <D>");
  EXPECT_EQ(items[1], "b       .    / <D>");
  EXPECT_EQ(items[2], "a       .TXT /   1");
  EXPECT_EQ(items[3], "B       .TXT /   1");
  EXPECT_EQ(items[4], "c       .TXT /   1");
}

// What a pass leaves for the operation after it: the last entry examined in Dir_entry and the
// long-name pieces as it left them, stale slots of earlier sets kept.
TEST_F(FatDirTest, APassLeavesTheLastEntryAndTheGatheredPieces) {
  const Entry third = short_entry("THIRD~1 TXT", 0x20, 0, 3);
  const std::vector<Entry> set = long_entries(utf16("third long name"), LFN_CRC(third.data()));  // pieces 2, 1
  std::vector<std::uint8_t> stale(kEntry, 0xA5);
  struct Case {
    const char* what;
    bool root;
    std::uint32_t count;
    std::size_t last;  // the entry Dir_entry holds
    std::int32_t seen, parts;
    std::uint8_t filled;
  };
  // The entries are: 0 the only piece of "a long name", 1 its short entry, 2 and 3 the set, 4
  // THIRD, 5 the end mark, 6 and 7 zeros. With a count of 4 the pass ends on piece 1, with two
  // pieces gathered and bits 0 and 1 set; once a short entry has followed, the three figures are
  // back at zero.
  for (const Case& c :
       {Case{"ends on a set", true, 4, 3, 2, 2, 0b11}, Case{"ends after its short entry", true, 5, 4, 0, 0, 0},
        Case{"root runs past the end mark", true, 8, 7, 0, 0, 0},
        Case{"subdirectory stops at it", false, 8, 5, 0, 0, 0}}) {
    SCOPED_TRACE(c.what);
    dir([&](DirWriter& w) { w.named("a long name", "ALONGN~1TXT", 0x20, 2, 1).put(set).put(third).end_mark(); },
        c.count);
    // No set here has five pieces, so a pass that clears or rewrites slot 5 is caught below. The
    // slot is filled again for each case.
    std::memcpy(st().Entry_block.data() + lfn_slot_at(5), stale.data(), kEntry);
    session->directory().list_pass(c.root);
    EXPECT_EQ(std::memcmp(st().Entry_block.data() + kDirEntryAt, st().Dir_buf.data() + c.last * kEntry, kEntry), 0);
    // Both fields must mirror bytes 0 and 11 of the last entry examined, even where that is the
    // end mark or a zero entry behind it.
    EXPECT_EQ(st().dir.Ent_first, st().Dir_buf[c.last * kEntry]);
    EXPECT_EQ(st().dir.Ent_attr, st().Dir_buf[c.last * kEntry + 11]);
    EXPECT_EQ(st().names.Lfn_seen, c.seen);
    EXPECT_EQ(st().names.Lfn_parts, c.parts);
    EXPECT_EQ(st().names.Lfn_filled, c.filled);
    // The bytes stay in their slots even after the figures are reset, and the slot follows the
    // piece number: set[1] is piece 1. Slot 1 first held the piece of "a long name" and was
    // overwritten.
    EXPECT_EQ(std::memcmp(st().Entry_block.data() + lfn_slot_at(1), set[1].data(), kEntry), 0);  // the later set's
    EXPECT_EQ(std::memcmp(st().Entry_block.data() + lfn_slot_at(2), set[0].data(), kEntry), 0);
    EXPECT_EQ(std::memcmp(st().Entry_block.data() + lfn_slot_at(5), stale.data(), kEntry), 0);
  }
}

TEST_F(FatDirTest, EveryItemLessItsColumnFindsItsEntry) {
  dir([](DirWriter& w) {
    w.put(short_entry("README  TXT", 0x20, 3, 42)).named("Nagranie 1.wav", "NAGRAN~1WAV", 0x20, 4, 1000);
    w.put(short_entry("MUSIC      ", 0x10, 5)).named("Zażółć.txt", "ZA____~1TXT", 0x20, 6, 7);
    w.named(std::string(65, 'q'), "QQQQQQ~1   ", 0x20, 8, 9);
  });
  for (const std::string& item : listed(true)) {
    // The last six characters are " / " and the size column, so "README  .TXT /  42" gives "README
    // .TXT", blanks included. A column of another width would break this cut.
    const std::string name = item.substr(0, item.size() - 6);
    const NameHit hit = session->lookup().Szukaj_Plik(name);
    ASSERT_GE(hit.index, 0) << item;
    EXPECT_EQ(hit.name, name);
    // An item ends in '>' only through <D>, so the list and the lookup must agree on what is a
    // directory.
    EXPECT_EQ(item.back() == '>', hit.directory()) << item;
  }
}

}  // namespace
}  // namespace vem::test
