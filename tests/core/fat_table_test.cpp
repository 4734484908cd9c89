// The FAT table on bytes of its own: entries, the free-cluster searches with their bounds, and
// the sectors it marks for the write-back.

#include <gtest/gtest.h>

#include <vector>

#include "fat/fat_table.h"

namespace vem {
namespace {

struct Table {
  explicit Table(std::uint32_t top) : bytes(2 * 1024, 0), fat(bytes, top, &stale1, &stale2) {}
  std::vector<std::uint8_t> bytes;
  FatStale stale1, stale2;
  FatTable fat;
};

TEST(FatTable, EntriesAreLittleEndianAndMarkTheirSectorInBothCopies) {
  Table t(1000);
  t.fat.set(300, 0xABCD);  // byte 600: sector 1
  EXPECT_EQ(t.bytes[600], 0xCD);
  EXPECT_EQ(t.bytes[601], 0xAB);
  EXPECT_EQ(t.fat.get(300), 0xABCD);
  EXPECT_EQ(t.stale1.count(), 1u);
  EXPECT_TRUE(t.stale1.test(1));
  EXPECT_EQ(t.stale1, t.stale2);
  t.fat.set(255, 0);  // the last entry of sector 0, set to what it was
  EXPECT_TRUE(t.stale1.test(0));
  t.fat.set(1024, 7);  // outside the bytes: nothing
  EXPECT_EQ(t.fat.get(1024), 0);
  EXPECT_EQ(t.stale1.count(), 2u);
}

TEST(FatTable, FirstFreeIncludesTopAndTheCountStopsBelowIt) {
  Table t(10);  // data clusters 2..11 exist, the searches go up to 10
  for (std::uint32_t c = 2; c <= 11; ++c) t.fat.set(c, 0xFFFF);
  EXPECT_EQ(t.fat.first_free(2), 0);
  t.fat.set(10, 0);
  t.fat.set(11, 0);
  EXPECT_EQ(t.fat.first_free(2), 10);  // top is found
  EXPECT_EQ(t.fat.free_count(), 0);    // but not counted; top + 1 neither
  t.fat.set(4, 0);
  EXPECT_EQ(t.fat.first_free(2), 4);
  EXPECT_EQ(t.fat.first_free(5), 10);
  EXPECT_EQ(t.fat.free_count(), 1);
  EXPECT_EQ(t.fat.first_free(1), 0);  // without looking
  EXPECT_EQ(t.fat.first_free(11), 0);
}

TEST(FatTable, TheCountTakesEntriesPastItsBytesAsFreeAsGetReadsThem) {
  std::vector<std::uint8_t> bytes(16, 0xFF);  // entries 0..7
  const struct {
    std::uint32_t top;
    int free;
  } cases[] = {{0, 0}, {2, 0}, {3, 0}, {8, 0}, {9, 1}, {12, 4}};
  for (const auto& c : cases) EXPECT_EQ(FatTable(bytes, c.top).free_count(), c.free) << "top " << c.top;
  FatTable fat(bytes, 12);
  fat.set(2, 0);
  fat.set(7, 0);
  EXPECT_EQ(fat.free_count(), 6);
  fat.set(1, 0);  // below the data clusters: not counted
  EXPECT_EQ(fat.free_count(), 6);
}

TEST(FatTable, TheCountSeesEveryEntryWhateverItsPlaceAndBytes) {
  // A free entry at each place in turn, among entries with only their low, only their high or
  // both bytes set, on tables whose ends fall at each place of a group of four.
  for (std::uint32_t top = 2; top <= 40; ++top) {
    for (std::uint16_t used : {0x0001, 0x0100, 0xFFFF, 0x8000}) {
      std::vector<std::uint8_t> bytes(80);
      FatTable fat(bytes, top);
      for (std::uint32_t c = 0; c < 40; ++c) fat.set(c, used);
      for (std::uint32_t c = 2; c < top; ++c) {
        fat.set(c, 0);
        EXPECT_EQ(fat.free_count(), 1) << "top " << top << " free " << c << " used " << used;
        fat.set(c, used);
      }
      EXPECT_EQ(fat.free_count(), 0) << "top " << top;
    }
  }
}

TEST(FatTable, ATableWithoutStaleBitsOnlyReadsAndWrites) {
  std::vector<std::uint8_t> bytes(64, 0);
  FatTable fat(bytes, 20);
  fat.set(3, 0x0102);
  EXPECT_EQ(fat.get(3), 0x0102);
}

}  // namespace
}  // namespace vem
