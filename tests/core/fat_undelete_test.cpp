// The deleted files of a hand-made directory: the long name read from pieces whose order bytes
// DEL overwrote, the 8.3 name's first byte given back by their checksum, pieces another file took
// since not taken for the name, and whether the clusters the size needs are still free.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fat/names.h"
#include "fat/undelete.h"
#include "fat/volume.h"
#include "support/dir_entries.h"

namespace vem {
namespace {

using test::DirWriter;
using test::Entry;

// The entries as DEL leaves them: every first byte 0xE5.
std::vector<Entry> deleted(std::vector<Entry> entries) {
  for (Entry& e : entries) e[0] = kDeleted;
  return entries;
}

std::vector<Entry> named(const std::string& long_utf8, std::string_view alias11, std::uint16_t cluster,
                         std::uint32_t size) {
  std::vector<Entry> out = test::long_entries(test::utf16(long_utf8), LFN_CRC(reinterpret_cast<const std::uint8_t*>(alias11.data())));
  out.push_back(test::short_entry(alias11, 0x20, cluster, size));
  return out;
}

class UndeleteListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    st->sec.Act_drive = 0;
    st->vol.Clus_count[0] = 100;  // clusters 2..101
    st->vol.Sec_per_clus = 1;     // 512 bytes each
  }
  std::vector<DeletedFile> list() { return deleted_files(DirView(buf.data(), 64), *st); }

  std::unique_ptr<State> st = std::make_unique<State>();
  std::array<std::uint8_t, 64 * 32> buf{};
};

TEST_F(UndeleteListTest, LongNamesAndTheLostFirstByteComeBackFromIntactPieces) {
  DirWriter w(buf.data());
  // Three pieces (27 characters and the zero), and a name that fills its two pieces exactly.
  w.put(deleted(named("Koncert w filharmonii A.wav", "KONCER~1WAV", 10, 1500)));
  w.put(deleted(named("Nagranie numer 12 z próby.", "NAGRAN~1   ", 20, 0)));
  w.put(deleted({test::short_entry("NOTATKI TXT", 0x20, 30, 512)}));
  w.put(test::short_entry("LIVE    TXT", 0x20, 40, 10));
  w.end_mark();
  const std::vector<DeletedFile> files = list();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, "Koncert w filharmonii A.wav");
  EXPECT_TRUE(files[0].is_long);
  EXPECT_EQ(files[0].pieces, 3u);
  EXPECT_EQ(files[0].first_byte, 'K');
  EXPECT_EQ(files[0].clusters, 3u);
  EXPECT_EQ(files[1].name, "Nagranie numer 12 z pr\xF3" "by.");  // Windows-1250
  EXPECT_EQ(files[1].pieces, 2u);
  EXPECT_EQ(files[1].first_byte, 'N');
  EXPECT_EQ(files[2].name, "?OTATKI.TXT");
  EXPECT_FALSE(files[2].is_long);
  EXPECT_EQ(files[2].first_byte, 0);
}

// Pieces that another name's entries replaced, or that carry another checksum, are no name.
TEST_F(UndeleteListTest, PiecesTakenOrOfAnotherChecksumAreNoName) {
  DirWriter w(buf.data());
  // The highest piece of a 26-character name taken by a live long-name entry of another file.
  std::vector<Entry> cut = deleted(named("Dwadziescia szesc znakow!!", "DWADZI~1TXT", 10, 100));
  std::vector<Entry> other = test::long_entries(test::utf16("x"), 0x77);
  cut[0] = other[0];
  w.put(cut);
  // A full piece in front of the short entry, its other piece overwritten by a deleted piece of
  // another checksum.
  std::vector<Entry> foreign = deleted(named("Trzynascie zn" "aki.txt", "TRZYNA~1TXT", 20, 100));
  foreign[0][13] ^= 0x5A;
  w.put(foreign);
  // A piece whose checksum would give the 8.3 name a first letter no short name has.
  w.put(deleted(named("Zla suma.txt", "ZLASUMA TXT", 30, 100)));
  buf[(w.count() - 2) * 32 + 13] = LFN_CRC(reinterpret_cast<const std::uint8_t*>("zLASUMA TXT"));
  w.end_mark();
  const std::vector<DeletedFile> files = list();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, "?WADZI~1.TXT");
  EXPECT_EQ(files[1].name, "?RZYNA~1.TXT");
  EXPECT_EQ(files[2].name, "?LASUMA.TXT");
  for (const DeletedFile& f : files) EXPECT_EQ(f.pieces, 0u) << f.name;
}

TEST_F(UndeleteListTest, TheClustersTheSizeNeedsTellWhetherTheDataIsStillThere) {
  set_fat_entry(*st, 12, 0xFFFF);  // taken by another file since
  set_fat_entry(*st, 20, 21);
  set_fat_entry(*st, 21, 0xFFFF);
  struct Case {
    std::uint16_t cluster;
    std::uint32_t size;
    Recovery want;
  };
  const Case cases[] = {
      {10, 1024, Recovery::recoverable},          // 10, 11
      {10, 1025, Recovery::partly_overwritten},   // 10, 11, 12
      {20, 1000, Recovery::overwritten},          // 20, 21
      {0, 0, Recovery::recoverable},              // nothing to bring back
      {100, 1536, Recovery::partly_overwritten},  // 100, 101 and one past the volume's end
      {200, 10, Recovery::overwritten},           // not on the volume
  };
  DirWriter w(buf.data());
  for (const Case& c : cases) w.put(deleted({test::short_entry("FILE    BIN", 0x20, c.cluster, c.size)}));
  w.end_mark();
  const std::vector<DeletedFile> files = list();
  ASSERT_EQ(files.size(), std::size(cases));
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(files[i].recovery, cases[i].want) << cases[i].cluster << "+" << cases[i].size;
}

}  // namespace
}  // namespace vem
