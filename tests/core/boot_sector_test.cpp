// The size rules of a new volume: cluster size bands, FAT size, and the FAT16 cluster limit.

#include <gtest/gtest.h>

#include "disk/boot_sector.h"

namespace vem {
namespace {

TEST(BootSectorRules, ClusterSizeBandsEndAtTheirEdges) {
  const std::pair<std::uint32_t, int> edges[] = {
      {8192, 1},     {65791, 1},    {65792, 2},     {131327, 2},    {131328, 4},   {262399, 4},
      {262400, 8},   {524543, 8},   {524544, 16},   {1048831, 16},  {1048832, 32}, {2097407, 32},
      {2097408, 64}, {4194559, 64}, {4194560, 128}, {8388863, 128},
  };
  for (auto [count, spc] : edges) EXPECT_EQ(sec_per_clus_for(count), spc) << count;
}

TEST(BootSectorRules, TheFatAlwaysHoldsEveryClusterAndTheLimitIsKept) {
  EXPECT_EQ(fat_secs_for(8192), 250);
  EXPECT_EQ(fat_secs_for(998867), 244);
  EXPECT_EQ(fat_secs_for(8387730), 256);
  for (std::uint32_t count = 8192; count <= kMaxPartSecs; count += 1009) {
    const std::uint16_t spf = fat_secs_for(count);
    ASSERT_GE(spf, 129) << count;
    ASSERT_LE(spf, 256) << count;
    const std::uint32_t fit = fat16_fit(count);
    ASSERT_LE(fit, count);
    ASSERT_LE(clusters_for(fit), kMaxFat16Clusters) << count;
    ASSERT_LE(clusters_for(fit) + 2, spf * 256u) << count;
    // Lowered only as far as needed.
    if (fit < count) {
      ASSERT_GT(clusters_for(fit + 1), kMaxFat16Clusters) << count;
    }
  }
  EXPECT_EQ(fat16_fit(8387730), 8387730u);  // exactly at the limit
  EXPECT_EQ(fat16_fit(kMaxPartSecs), 8387776u);
  EXPECT_EQ(clusters_for(fat16_fit(2097407)), kMaxFat16Clusters);
}

}  // namespace
}  // namespace vem
