// Names of new entries on hand-made directories: aliases and their numeric tails, the long-name
// decision, the splitting into pieces, and the packed stamp.

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/bytes.h"
#include "base/cp1250.h"
#include "fat/lookup.h"
#include "fat/new_names.h"
#include "support/dir_entries.h"
#include "support/session_fixture.h"

namespace vem::test {
namespace {

// Each test lays out a directory in the session's Dir_buf, has NewNames choose an alias or split a
// name, and then checks both the returned text and what the call left in the session state. A
// directory has to be laid out before a name is asked for, since the aliases already present
// decide the numbering. The DosStamp test at the end needs no session and checks only bit packing.
class NewNamesTest : public FakeSessionTest {
 protected:
  void SetUp() override {
    start();
    st().dir.Dir_count = 4096;
  }
  // A directory holding short entries with these 8.3 forms ('NNNNNNNN.EEE').
  void dir(const std::vector<std::string>& forms) {
    // Zeroing drops the entries of the previous case, so one test can lay out several directories
    // in turn.
    st().Dir_buf.fill(0);
    DirWriter w(st().Dir_buf.data());
    // The dot at index 8 is skipped: "ABC     .TXT" becomes the 11 bytes "ABC     TXT". A form
    // shorter than nine characters would make substr throw.
    for (const std::string& f : forms) w.put(short_entry(f.substr(0, 8) + f.substr(9, 3), 0x20));
  }
  NewNames& names() { return session->new_names(); }
};

TEST_F(NewNamesTest, AliasesOfNames) {
  struct Case {
    std::string name;
    std::vector<std::string> present;
    std::string alias;
  };
  // Only the last dot starts an extension, and a leading one does not; spaces vanish, and a name
  // with nothing left becomes A. A taken alias is padded with 0 up to eight characters, after
  // which its last character counts up: ABCDEFGH gives ABCDEFGI.
  for (const Case& c : std::vector<Case>{
           {w1250("Zażółć.txt"), {}, "ZA____  .TXT"},
           {"abc", {}, "ABC     .   "},
           {"my.file.name.txt", {}, "MY_FILE_.TXT"},
           {"archive.tar.gz", {}, "ARCHIVE_.GZ "},
           {"   ", {}, "A       .   "},
           {"", {}, "A       .   "},
           {".hidden", {}, "_HIDDEN .   "},
           {"music-2", {}, "MUSIC-2 .   "},
           {"music 2", {}, "MUSIC2  .   "},
           {"a+b=c;d,e[f]", {}, "A_B_C_D_.   "},
           {"abc.txt", {"ABC     .TXT"}, "ABC0    .TXT"},
           {"abcdefghij.txt", {"ABCDEFGH.TXT"}, "ABCDEFGI.TXT"},
           {"Muzyka  1", {"MUZYKA1 .   "}, "MUZYKA10.   "},
           {"abc.txt",
            {"ABC     .TXT", "ABC0    .TXT", "ABC00   .TXT", "ABC000  .TXT", "ABC0000 .TXT", "ABC00000.TXT"},
            "ABC00001.TXT"},
           {"", {"A       .   "}, "A0      .   "},
       }) {
    dir(c.present);
    std::string text = c.name;
    ASSERT_TRUE(names().Zamiana_nazwy_na_83(text)) << c.name;
    EXPECT_EQ(text, c.alias) << c.name;
    EXPECT_EQ(st().pc.Item_name, c.alias);
    EXPECT_EQ(session->lookup().Szukaj_Plik_83(text), -1);  // no short entry has it
    // Alias_first keeps the alias as it was before any numbering, which in these cases is the
    // first entry present.
    EXPECT_EQ(st().names.Alias_first.str(), c.present.empty() ? c.alias : c.present.front()) << c.name;
  }
}

TEST_F(NewNamesTest, TheTailCountsDigitsThenLettersThenMovesLeft) {
  std::vector<std::string> present = {"ABC00000.TXT"};
  // With ABC00000 this takes every value of the last character, 0 to 9 and A to Z.
  for (char ch : std::string("123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
    present.push_back(std::string("ABC0000") + ch + ".TXT");
  // Once the last character is at Z it stays there and the one to its left counts, so ABC0001Z
  // comes next; taking it too forces ABC0002Z.
  present.push_back("ABC0001Z.TXT");
  dir(present);
  std::string text = "ABC00000.TXT";
  ASSERT_TRUE(names().Zamiana_nazwy_na_83(text));
  EXPECT_EQ(text, "ABC0002Z.TXT");
}

TEST_F(NewNamesTest, WhenTheCountingRunsOutTailsFollow) {
  // The six Zs cannot count any higher, and the B before them is not moved on to C, so ~1 replaces
  // the last two characters.
  dir({"ABZZZZZZ.TXT"});
  std::string text = "ab zzzzzz.txt";
  ASSERT_TRUE(names().Zamiana_nazwy_na_83(text));
  EXPECT_EQ(text, "ABZZZZ~1.TXT");
  EXPECT_EQ(st().names.Alias_first.str(), "ABZZZZZZ.TXT");  // the first alias stays the first
  std::vector<std::string> present = {"ABZZZZZZ.TXT"};
  for (int n = 1; n <= 9; ++n) present.push_back("ABZZZZ~" + std::to_string(n) + ".TXT");
  dir(present);
  text = "ab zzzzzz.txt";
  ASSERT_TRUE(names().Zamiana_nazwy_na_83(text));
  EXPECT_EQ(text, "ABZZZ~10.TXT");  // a longer tail takes a character of the start
  dir({"ABZZZZZZ.TXT"});
  const auto alias = names().prepare("ab zzzzzz.txt");
  ASSERT_TRUE(alias.has_value());
  EXPECT_EQ(*alias, "ABZZZZ~1.TXT");
  EXPECT_EQ(st().names.Lfn_count, 2);  // the name is kept in long-name entries
}

TEST_F(NewNamesTest, WhichNamesGetLongNameEntries) {
  struct Case {
    std::string name;
    std::vector<std::string> present;
    std::string alias;
    unsigned lfn_count;
  };
  // A name equal to its free alias needs no long-name entries; lower case, a dropped space or a
  // taken alias brings them in. The empty name gets none even when its alias is numbered.
  for (const Case& c : std::vector<Case>{
           {"NEW_DIR", {}, "NEW_DIR .   ", 0},
           {"A.TXT", {}, "A       .TXT", 0},
           {"new_dir", {}, "NEW_DIR .   ", 1},
           {"Nagranie.wav", {}, "NAGRANIE.WAV", 1},
           {"Nagrania 2007", {}, "NAGRANIA.   ", 2},
           {"abc", {}, "ABC     .   ", 1},
           {"ABC", {}, "ABC     .   ", 0},
           // The alias the name would be its own is taken: the name goes into long-name entries.
           {"MUSIC2", {"MUSIC2  .   "}, "MUSIC20 .   ", 1},
           {"", {"A       .   "}, "A0      .   ", 0},
           {"   ", {"A       .   "}, "A0      .   ", 1},
       }) {
    dir(c.present);
    const auto alias = names().prepare(c.name);
    ASSERT_TRUE(alias.has_value()) << c.name;
    EXPECT_EQ(*alias, c.alias) << c.name;
    EXPECT_EQ(st().names.Lfn_count, c.lfn_count) << c.name;
    EXPECT_EQ(st().names.Lfn_len, c.lfn_count ? static_cast<std::int32_t>(c.name.size()) : 0) << c.name;
    EXPECT_EQ(st().names.New_name, c.name);
  }
  dir({});
  ASSERT_TRUE(names().prepare(std::string(70, 'x')).has_value());
  EXPECT_EQ(st().names.New_name, std::string(64, 'x'));
  // The name is cut to 64 characters; with the terminator that is 65 units, exactly five pieces of
  // 13.
  EXPECT_EQ(st().names.Lfn_count, 5);
}

TEST_F(NewNamesTest, PiecesCarryTheNameTheTerminatorAndPadding) {
  struct Case {
    std::string name;
    std::size_t pieces, len;
  };
  // Twelve characters and the terminator fill one piece; a thirteenth pushes the terminator into a
  // second.
  for (const Case& c : {Case{std::string(12, 'a'), 1, 12}, Case{std::string(13, 'b'), 2, 13},
                        Case{std::string(70, 'c'), 5, 64}, Case{w1250("Zażółć.txt"), 1, 10}}) {
    st().names.Long_buf.set(c.name);
    ASSERT_EQ(names().Poukladaj_skladniki_LFN(st().names.Long_buf), c.pieces) << c.name;
    EXPECT_EQ(st().names.Lfn_len, static_cast<std::int32_t>(c.len));
    std::u16string units;
    for (std::size_t k = 1; k <= c.pieces; ++k) {
      // Pieces lie backwards in the block: piece 1 at byte 160, piece 5 at byte 32.
      const std::uint8_t* slot = st().Entry_block.data() + 32 * (6 - k);
      // These are the 13 UTF-16 units of a long-name entry; the gaps hold its attribute, type,
      // checksum and cluster fields.
      for (int off : {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30}) units += static_cast<char16_t>(ld16(slot + off));
    }
    std::u16string want = utf16(to_utf8(c.name.substr(0, c.len)));
    if (want.size() < units.size()) want += u'\0';
    // Ten characters give ten units, one zero and two of 0xFFFF.
    want.resize(units.size(), u'\xFFFF');
    EXPECT_EQ(units, want) << c.name;
  }
}

TEST(DosStamp, PacksTimeAndDate) {
  const std::tm t = local_time(2026, 12, 21, 14, 30, 59);
  std::uint32_t time = 0, date = 0;
  dos_stamp(t, time, date);
  // Years count from 1980, so 2026 is stored as 46.
  EXPECT_EQ(date >> 9, 46u);
  EXPECT_EQ((date >> 5) & 15, 12u);
  EXPECT_EQ(date & 31, 21u);
  EXPECT_EQ(time >> 11, 14u);
  EXPECT_EQ((time >> 5) & 63, 30u);
  // Seconds are kept in steps of two: 59 becomes 29, and the odd second is lost.
  EXPECT_EQ(time & 31, 29u);
}

}  // namespace
}  // namespace vem::test
