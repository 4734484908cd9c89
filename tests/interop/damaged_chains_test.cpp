// ">" of a file whose chain runs into what is not its own: another entry's clusters (a file's or
// a directory's) or a cluster the FAT marks free, reserved or bad. The copy keeps what comes
// before as NAME.incomplete and says why; it never hands such bytes over as the file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exchange/copy_to_pc.h"
#include "model/outcome.h"
#include "support/fat_image.h"
#include "support/tools.h"
#include "support/volume_session.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kClusterBytes = 4 * 512;
// Three clusters' worth less a little: the file fills clusters 3, 4 and 5 when whole.
constexpr std::uint32_t kSize = 3 * kClusterBytes - 100;

// What a cluster holds on these cards: its own number in every byte.
std::string cluster_bytes(std::uint32_t c) { return std::string(kClusterBytes, static_cast<char>(c)); }

struct Case {
  const char* what;
  std::vector<std::uint32_t> chain;  // of TAKE.WAV, the last one linked to `last_link`
  std::uint16_t last_link;           // the FAT entry of the chain's last cluster
  std::uint16_t marks_4;             // FAT entry of cluster 4 when the chain does not own it (0: as set)
  std::size_t kept_clusters;         // of the chain, kept in order
  Why why;                           // none: copied whole
  std::size_t same_kept;             // clusters kept of SAME.WAV, a second name on OTHER.WAV's chain
};

constexpr Why kShared = Why::get_chain_shared;
constexpr Why kMarked = Why::get_chain_marked;

// The root holds TAKE.WAV (kSize bytes), OTHER.WAV (clusters 20, 21), the directory MUSIC
// (cluster 30) and SAME.WAV, a second name on OTHER.WAV's chain.
TEST(DamagedChains, AChainIsCopiedAsFarAsItIsItsOwnAndToldDamaged) {
  const Case cases[] = {
      {"a sound chain", {3, 4, 5}, 0xFFFF, 0, 3, Why::none, 2},
      {"into another file's second cluster", {3, 4}, 21, 0, 2, kShared, 1},
      {"into another file's first cluster", {3}, 20, 0, 1, kShared, 0},
      {"into a directory's cluster", {3, 4}, 30, 0, 2, kShared, 2},
      {"into a free cluster", {3, 4}, 5, 0x0000, 2, kMarked, 2},
      {"ending on a cluster marked free", {3, 4, 5}, 0x0000, 0, 2, kMarked, 2},
      {"into a reserved cluster", {3}, 4, 0x0001, 1, kMarked, 2},
      {"into a cluster of the reserved range", {3}, 4, 0xFFF0, 1, kMarked, 2},
      {"into a cluster marked bad", {3}, 4, 0xFFF7, 1, kMarked, 2},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_dir("damaged_chains");
    FatImage img(dir + "card.img", 40000);
    img.add(0, {});
    img.root_entries(entries([](DirWriter& w) {
      w.put(short_entry("TAKE    WAV", 0x20, 3, kSize))
          .put(short_entry("OTHER   WAV", 0x20, 20, 2 * kClusterBytes))
          .put(short_entry("MUSIC      ", 0x10, 30))
          .put(short_entry("SAME    WAV", 0x20, 20, 2 * kClusterBytes));
    }));
    for (std::uint32_t k : {3, 4, 5, 20, 21, 30})
      img.write(img.cluster_lba(k), std::vector<std::uint8_t>(kClusterBytes, static_cast<std::uint8_t>(k)));
    img.chain({20, 21});
    img.chain({30});
    img.cluster_entries(30, entries([](DirWriter& w) {
                          w.put(short_entry(".          ", 0x10, 30)).put(short_entry("..         ", 0x10, 0));
                        }));
    img.chain(c.chain);
    if (c.last_link != 0xFFFF) img.set_fat(c.chain.back(), c.last_link);
    if (c.marks_4 != 0) img.set_fat(4, c.marks_4);

    const std::string pc = dir + "pc/";
    fs::create_directories(pc);
    std::ofstream(pc + "marker.txt") << "x";
    VolumeSession vs(img.path());
    ASSERT_TRUE(vs.mount()) << c.what;
    vs.open_pc_files({pc + "marker.txt"});
    vs.select_rec({"TAKE.WAV", "SAME.WAV"});
    vs.copy_to_pc();

    std::string kept;
    for (std::size_t k = 0; k < c.kept_clusters; ++k) kept += cluster_bytes(c.chain[k]);
    kept.resize(std::min<std::size_t>(kept.size(), kSize));
    const std::vector<ItemReport>& items = vs.s().outcome().items;
    ASSERT_EQ(items.size(), 2u) << c.what;
    const ItemReport& take = items[0].item == "TAKE.WAV" ? items[0] : items[1];
    const ItemReport& same_name = items[0].item == "TAKE.WAV" ? items[1] : items[0];
    if (c.why == Why::none) {
      EXPECT_EQ(take.result, ItemResult::done) << c.what;
      EXPECT_TRUE(same_bytes(slurp(pc + "TAKE.WAV"), kept)) << c.what;
    } else {
      EXPECT_EQ(take.result, ItemResult::incomplete) << c.what;
      EXPECT_EQ(take.why.code, c.why) << c.what;
      EXPECT_FALSE(fs::exists(pc + "TAKE.WAV")) << c.what;
      EXPECT_TRUE(same_bytes(slurp(pc + "TAKE.WAV.incomplete"), kept)) << c.what;
    }
    // Two names on one chain are one file: neither is damaged by the other. A chain another
    // one runs into is damaged from the cluster both hold: its bytes belong to neither for sure.
    const std::string same = cluster_bytes(20) + cluster_bytes(21);
    if (c.same_kept == 2) {
      EXPECT_EQ(same_name.result, ItemResult::done) << c.what << ": " << same_name.why;
      EXPECT_TRUE(same_bytes(slurp(pc + "SAME.WAV"), same)) << c.what;
    } else {
      EXPECT_EQ(same_name.result, ItemResult::incomplete) << c.what;
      EXPECT_EQ(same_name.why.code, kShared) << c.what;
      EXPECT_TRUE(same_bytes(slurp(pc + "SAME.WAV.incomplete"), same.substr(0, c.same_kept * kClusterBytes))) << c.what;
    }
  }
}

}  // namespace
}  // namespace vem::test
