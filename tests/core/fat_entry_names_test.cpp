// Entry names as other systems show them: long names unit by unit, 8.3 names with their case
// flags, the units of new names, and the comparison without case. Names on cards made by mtools
// are the judge where mtools can make them; hand-made entries show the damaged ones and the
// characters past U+FFFF, which mtools cuts to their low 16 bits.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fat/entry_names.h"
#include "fat/names.h"
#include "base/bytes.h"
#include "support/dir_entries.h"
#include "support/tool_card_test.h"

namespace vem::test {
namespace {

// Checks how entry names are read, converted and compared, mostly through tables of inputs with
// their expected results. One test puts files on a card, mounts it and gathers the names from the
// mounted directory; the others build 32-byte entries or plain strings in memory and call the
// functions directly. A name read from a directory passes through two stages: its long pieces give
// UTF-16 units, which then become UTF-8, and the 8.3 name with its case flags takes over when the
// pieces do not hold together.
std::set<std::string> names_of(const DirView& dir) {
  std::set<std::string> out;
  // The count is tested before the first byte, so no entry past the directory's end is read.
  for (std::uint32_t i = 0; i < dir.count() && dir.first(i) != kEndMark; ++i)
    if (dir.first(i) != kDeleted && dir.attr(i) != kAttrLfn && !(dir.attr(i) & kAttrLabel))
      out.insert(entry_name(dir, i).utf8);
  return out;
}

class EntryNamesOnToolCard : public ToolCardTest {};

TEST_F(EntryNamesOnToolCard, EveryNameMtoolsWroteReadsBackWholeWithItsCase) {
  make();
  const std::string long_name(100, 'x');
  const std::vector<std::string> files = {
      "readme.txt", "README2.TXT", "Mixed.Txt", "koncert — finał.wav", "„cytat”.wav", "cena 5 €.txt",
      "UPPER.low", long_name + ".wav"};
  for (const std::string& f : files) ASSERT_TRUE(vol->put(f, 10)) << f;
  ASSERT_TRUE(vol->mkdir("music"));
  mount();
  std::set<std::string> want(files.begin(), files.end());
  want.insert("music");
  // Comparing whole sets makes a missing, extra or altered name fail, whatever order the entries
  // lie in.
  EXPECT_EQ(names_of(DirView::of(vs->s().state())), want);
}

TEST(EntryNames, UnitsBecomeUtf8WithPairsJoinedAndLoneSurrogatesReplaced) {
  struct Case {
    std::u16string units;
    std::string utf8;
  };
  // The pair D83C DFA4 joins to 0x10000 + 0x3C * 0x400 + 0x3A4 = U+1F3A4, one character of four
  // UTF-8 bytes. A surrogate without its partner costs one U+FFFD and leaves its neighbours
  // intact.
  const Case cases[] = {
      {u"plain.wav", "plain.wav"},
      {u"\u2014\u201E\u201D\u20AC\u0105", "—„”€ą"},
      {u"\xD83C\xDFA4 mic", "🎤 mic"},
      {u"a\xD83C", "a\uFFFD"},               // a high surrogate at the end
      {u"\xDFA4" u"b", "\uFFFDb"},          // a low one alone
      {u"\xDFA4\xD83C", "\uFFFD\uFFFD"},    // a pair the wrong way round
      {u"\xD83C\xD83C\xDFA4", "\uFFFD🎤"},  // a high one before a whole pair
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_of_units(c.units), c.utf8) << c.utf8;
}

TEST(EntryNames, Utf8BecomesUnitsAndBackAndWhatIsNoUtf8IsRefused) {
  for (const std::string name : {"plain", "koncert — finał", "„cytat”", "5 €", "🎤 próba", "\uFFFD"}) {
    const std::optional<std::u16string> units = units_of_utf8(name);
    ASSERT_TRUE(units) << name;
    EXPECT_EQ(utf8_of_units(*units), name);
  }
  // The round trip above would also pass if both directions shared one mistake, so the units
  // themselves are pinned here.
  EXPECT_EQ(units_of_utf8("🎤"), std::u16string(u"\xD83C\xDFA4"));
  // In order: an overlong slash, an encoded surrogate, a sequence cut short, a value above
  // U+10FFFF, a lone continuation byte, and a byte that UTF-8 has no use for.
  for (const std::string bad : {"\xC0\xAF", "\xED\xA0\x80", "\xE2\x80", "\xF5\x80\x80\x80", "\x80", "a\xFF"})
    EXPECT_FALSE(units_of_utf8(bad)) << "bytes of " << bad.size();
}

TEST(EntryNames, ALongNameIsReadOnlyFromWholeNumberedPiecesWithTheEntrysChecksum) {
  const Entry alias = short_entry("SOME~1  WAV", 0x20, 3, 10);
  const std::uint8_t sum = LFN_CRC(alias.data());
  // 36 units, so three pieces of up to 13: two full ones and one with ten units.
  const std::u16string name = u"a name of \u2014 more than thirteen units";
  auto dir_with = [&](std::vector<Entry> pieces) {
    pieces.push_back(alias);
    return pieces;
  };
  // Pieces come in disk order, highest number first: whole[0] is the flagged piece 3 and whole[2]
  // is piece 1. The damaged sets below rely on this.
  const std::vector<Entry> whole = long_entries(name, sum);
  ASSERT_EQ(whole.size(), 3u);
  std::vector<Entry> swapped = whole;
  // The flagged piece stays in front; only pieces 2 and 1 change places.
  std::swap(swapped[1], swapped[2]);
  std::vector<Entry> wrong_sum = whole;
  // Byte 13 of a piece holds the checksum of the short entry. One flipped bit in the middle piece
  // must spoil the whole name.
  wrong_sum[1][13] ^= 1;
  std::vector<Entry> deleted = whole;
  // The deletion mark overwrites the byte that held the piece number and its flag.
  deleted[0][0] = 0xE5;
  std::vector<Entry> no_first = whole;
  no_first.pop_back();
  std::vector<Entry> no_last = whole;
  no_last.erase(no_last.begin());
  // A name that fills its pieces exactly has neither terminator nor padding; a writer that pads
  // without the zero ends its name at the first 0xFFFF.
  std::vector<Entry> unpadded = long_entries(u"0123456789abc", sum);
  std::vector<Entry> no_zero = long_entries(u"short", sum);
  st16(no_zero[0].data() + lfn_entry::char_at(5), 0xFFFF);  // where the zero was
  // 255 units need 20 pieces: 19 full ones take 247 and the last holds 8.
  const std::u16string long20(255, u'y');
  struct Case {
    const char* what;
    std::vector<Entry> pieces;
    std::u16string want;
  };
  const Case cases[] = {
      {"whole", whole, name},
      {"20 pieces", long_entries(long20, sum), long20},
      {"exactly one piece", unpadded, u"0123456789abc"},
      {"padding without a zero", no_zero, u"short"},
      {"pieces swapped", swapped, u""},
      {"a checksum wrong", wrong_sum, u""},
      {"the last piece deleted", deleted, u""},
      {"piece 1 missing", no_first, u""},
      {"the flagged piece missing", no_last, u""},
      {"none", {}, u""},
  };
  // An empty want means that no long name may be given, not even the part that is still readable.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Entry> entries = dir_with(c.pieces);
    std::vector<std::uint8_t> bytes(entries.size() * 32);
    DirWriter(bytes.data()).put(entries);
    const DirView dir(bytes.data(), static_cast<std::uint32_t>(entries.size()));
    // The short entry is the last one, and its pieces are looked for in the entries before it.
    EXPECT_EQ(long_name_units(dir, dir.count() - 1), c.want);
    EXPECT_EQ(entry_name(dir, dir.count() - 1).utf8, c.want.empty() ? "SOME~1.WAV" : utf8_of_units(c.want));
  }
}

TEST(EntryNames, AShortNameShowsItsCaseFlagsItsExtensionAndTheByteThat0x05StandsFor) {
  struct Case {
    std::string name11;
    std::uint8_t flags;
    std::string shown;
  };
  // Flag 0x08 lowers the base and 0x10 the extension, each on its own. Padding blanks go but the
  // inner one in "A B" stays. A leading 0x05 is read as 0xE5, which is ĺ in code page 1250.
  // Literals are split after \x05 because the B and C that follow would otherwise count as hex
  // digits.
  const Case cases[] = {
      {"README  TXT", 0x00, "README.TXT"},  {"README  TXT", 0x08, "readme.TXT"},
      {"README  TXT", 0x10, "README.txt"},  {"README  TXT", 0x18, "readme.txt"},
      {"MUSIC      ", 0x08, "music"},       {"A B     C  ", 0x18, "a b.c"},
      {"\x05" "BC     TXT", 0x00, "ĺBC.TXT"}, {"\x8C" "WIETO~1WAV", 0x18, "świeto~1.wav"},
      {"\xA3\xD3\xAF" "KO   X  ", 0x08, "łóżko.X"},
  };
  for (const Case& c : cases) {
    Entry e = short_entry(c.name11, 0x20, 0, 0);
    e[12] = c.flags;
    EXPECT_EQ(short_name_shown(e.data()), c.shown) << c.name11;
  }
}

TEST(EntryNames, NamesCompareWithoutTheCaseOfAsciiAndPolishLettersOnly) {
  struct Case {
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {"music", "MUSIC", true},          {"ReadMe.txt", "README.TXT", true},
      {"zażółć gęślą jaźń", "ZAŻÓŁĆ GĘŚLĄ JAŹŃ", true},
      {"ż", "ź", false},                 {"ź", "Ź", true},
      {"ś", "s", false},                 {"š", "Š", false},  // not among the letters folded
      {"é", "É", false},                 {"a", "b", false},
      {"ab", "a", false},                {"a", "ab", false},
      {"\xFF", "\xFF", true},            {"a\xFF", "A\xFF", false},  // no UTF-8: exactly only
      {"—", "—", true},
  };
  for (const Case& c : cases) {
    // Both orders are asked, so a comparison that folds only one side or stops at the shorter name
    // is caught.
    EXPECT_EQ(same_fat_name(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(same_fat_name(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

TEST(EntryNames, AnExactMatchWinsOverOneWithoutCase) {
  struct Case {
    std::vector<std::string> names;
    std::string sought;
    std::ptrdiff_t found;  // -1: none
  };
  // With {"a", "A"} and "A" sought, entry 0 already matches without case, yet the exact entry 1
  // wins. "aB" has no exact match among three candidates, so the first of them, 0, is taken.
  const Case cases[] = {
      {{"a", "A"}, "A", 1}, {{"a", "A"}, "a", 0}, {{"A", "a"}, "a", 1},
      {{"B", "A"}, "a", 1}, {{"B"}, "a", -1},     {{"Ab", "AB", "ab"}, "aB", 0},
  };
  for (const Case& c : cases) {
    // The last argument takes the name out of an element; here the elements are the names
    // themselves.
    const auto it = find_fat_name(c.names.begin(), c.names.end(), c.sought, [](const std::string& s) { return s; });
    EXPECT_EQ(it == c.names.end() ? -1 : it - c.names.begin(), c.found) << c.sought;
  }
}

}  // namespace
}  // namespace vem::test
