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

TEST(FatTable, ATableWithoutStaleBitsOnlyReadsAndWrites) {
  std::vector<std::uint8_t> bytes(64, 0);
  FatTable fat(bytes, 20);
  fat.set(3, 0x0102);
  EXPECT_EQ(fat.get(3), 0x0102);
}

}  // namespace
}  // namespace vem
