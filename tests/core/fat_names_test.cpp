// Names: the checksum, the character translation and the comparison helpers, case by case.

#include <gtest/gtest.h>

#include <string>

#include "base/cp1250.h"
#include "fat/directory.h"
#include "fat/names.h"

namespace vem {
namespace {

// The sum runs over the 11 bytes as a directory entry holds them, blank-padded and without the
// dot.
TEST(LfnCrc, AgreesWithTheChecksumMtoolsStores) {
  // mcopy of "ReadMe.txt" onto a volume made by mkfs.fat stores 0x73 in its long-name entry.
  const auto* name = reinterpret_cast<const std::uint8_t*>("README  TXT");
  EXPECT_EQ(LFN_CRC(name), 0x73);
}

TEST(Translation, PolishLettersBothWaysAndEverythingElseByItsLowByte) {
  const std::u16string units = u"ĄąĆćĘęŁłŃńŚśŹźŻżÓó";
  const std::string bytes = w1250("ĄąĆćĘęŁłŃńŚśŹźŻżÓó");
  // Without one byte per letter, index i would pair different letters.
  ASSERT_EQ(bytes.size(), units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    EXPECT_EQ(Trans_Kat_ASCII(units[i]), static_cast<std::uint8_t>(bytes[i])) << i;
    EXPECT_EQ(Trans_ASCII_Kat(static_cast<std::uint8_t>(bytes[i])), units[i]) << i;
  }
  struct Case {
    unsigned in, out;
  };
  for (const Case c : {Case{0x41, 0x41}, Case{0xE9, 0xE9}, Case{0x0160, 0x60}, Case{0x20AC, 0xAC}, Case{0xFFFF, 0xFF}})
    EXPECT_EQ(Trans_Kat_ASCII(c.in), c.out) << std::hex << c.in;
  // 0xFF widens to 0xFFFF, the padding unit of long-name entries. Higher bits of the argument are
  // dropped: 0x141 gives 0x41, not Ł.
  for (const Case c : {Case{0x41, 0x41}, Case{0xFF, 0xFFFF}, Case{0x141, 0x41}, Case{0xE9, 0xE9}, Case{0x00, 0x00}})
    EXPECT_EQ(Trans_ASCII_Kat(c.in), c.out) << std::hex << c.in;
}

// The characters ` and { stand right beside a to z, so a range one too wide would change them.
TEST(CapsCase, OnlyAsciiLetters) {
  std::string s = "abc xyz" + w1250("ąż") + "{}@`";
  CapsCase(s);
  EXPECT_EQ(s, "ABC XYZ" + w1250("ąż") + "{}@`");
}

// A blank goes while one character stays before it, a dot only while two do: "a..." keeps 2, but
// "a ." loses its dot and then its blank. The result is at most 67.
TEST(LenBezSpacji, TrailingBlanksAndDots) {
  struct Case {
    std::string in;
    std::size_t len;
  };
  for (const Case& c :
       {Case{"", 0}, Case{" ", 1}, Case{"a", 1}, Case{"a  ", 1}, Case{"a...", 2}, Case{"a.", 2}, Case{"..", 2},
        Case{"..      .   ", 2}, Case{".   ", 1}, Case{"a .", 1}, Case{"README  .TXT", 12}, Case{"MUSIC   .   ", 5},
        Case{"a b", 3}, Case{std::string(70, 'x'), 67}, Case{std::string(66, 'x') + "   ", 66}})
    EXPECT_EQ(Len_bez_spacji(c.in), c.len) << "'" << c.in << "'";
}

// The end is cut as Len_bez_spacji cuts it, then the blanks before the last dot go, but the first
// character stays: "  .TXT" keeps one blank. Blanks inside the name stay.
TEST(PominBialeZnaki, TrailingBlanksAndTheBlanksBeforeTheExtensionDot) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : {Case{"README  .TXT", "README.TXT"}, Case{"DIR     .   ", "DIR"}, Case{"a b.c", "a b.c"},
                        Case{"x.y .z", "x.y.z"}, Case{"a .", "a"}, Case{"a.", "a."}, Case{"..      .   ", ".."},
                        Case{"  .TXT", " .TXT"}, Case{"A  B  .TXT", "A  B.TXT"}, Case{"", ""}, Case{" ", " "},
                        Case{"NAME    .T  ", "NAME.T"}, Case{"a b", "a b"}}) {
    std::string s = c.in;
    EXPECT_EQ(Pomin_biale_znaki(s), c.out.size()) << "'" << c.in << "'";
    EXPECT_EQ(s, c.out) << "'" << c.in << "'";
  }
}

TEST(RozmiarXky, ThreeCharactersForEverySize) {
  struct Case {
    std::uint32_t size;
    const char* text;
  };
  for (const Case c :
       {Case{0, "  0"},         Case{7, "  7"},         Case{42, " 42"},         Case{512, "512"},
        Case{999, "999"},       Case{1000, "1k0"},      Case{1999, "1k9"},       Case{9999, "9k9"},
        Case{10000, "10k"},     Case{99999, "99k"},     Case{100000, "M10"},     Case{999999, "M99"},
        Case{1000000, "1M0"},   Case{9999999, "9M9"},   Case{10000000, "10M"},   Case{99999999, "99M"},
        Case{100000000, "G10"}, Case{999999999, "G99"}, Case{1000000000, "1G0"}, Case{4294967295u, "4G2"}}) {
    EXPECT_EQ(Rozmiar_xky(c.size), c.text) << c.size;
  }
}

// An entry holds 13 characters: 12 and the terminator fill one, 13 need a second. An empty name
// takes none.
TEST(LfnCount, TheTerminatorCounts) {
  struct Case {
    std::size_t len;
    unsigned count;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{12, 1}, Case{13, 2}, Case{25, 2}, Case{26, 3}, Case{64, 5}})
    EXPECT_EQ(lfn_count_for(c.len), c.count) << c.len;
}

}  // namespace
}  // namespace vem
