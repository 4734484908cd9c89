// "<" of several files as one group: the data of all of them first, in shared chunks of up to 96
// sectors, then FAT 1, FAT 2 and the changed directory sectors once; a stop before that leaves
// none of them listed, ABORT inside a file commits the files before it, and a subdirectory grows
// only once the group before the growth is on the volume. The volumes are judged by fsck.fat and
// mtools, the requests by a log of the sector requests.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "backends/emu_driver.h"
#include "model/outcome.h"
#include "support/request_log.h"
#include "support/tool_card_test.h"

namespace vem::test {
namespace {

class PutGroupTest : public ToolCardTest {
 protected:
  // Makes `count` PC files of `size` bytes with long names and puts them with "<".
  std::vector<std::string> put(int count, std::size_t size, const std::string& stem = "Nagranie numer ") {
    std::vector<std::string> paths, names;
    for (int i = 0; i < count; ++i) {
      names.push_back(stem + std::to_string(i) + ".wav");
      paths.push_back(pc + names.back());
      data[names.back()] = make_pc_file(paths.back(), size, static_cast<unsigned>(i + 1));
    }
    vs->open_pc_files(paths);
    vs->select_pc();
    vs->copy_to_rec();
    return names;
  }
  void expect_whole(const std::vector<std::string>& names, const std::string& where = "") {
    for (const std::string& name : names) {
      const auto got = vol->get(where + name);
      ASSERT_TRUE(got.has_value()) << name;
      EXPECT_TRUE(*got == data[name]) << name;
    }
  }
  std::vector<ItemResult> results() const {
    std::vector<ItemResult> out;
    for (const ItemReport& item : vs->s().outcome().items) out.push_back(item.result);
    return out;
  }

  // Where a write request went.
  enum class Area { fat1, fat2, root, data };
  Area area_of(const SectorRequest& r) const {
    const VolumeState& v = vs->st().vol;
    if (r.lba >= v.Data_start) return Area::data;
    if (r.lba >= v.Root_start) return Area::root;
    return r.lba >= v.Fat2_start ? Area::fat2 : Area::fat1;
  }
  std::vector<SectorRequest> writes() const {
    std::vector<SectorRequest> out;
    for (const SectorRequest& r : log->requests)
      if (r.op == 'w') out.push_back(r);
    return out;
  }

  std::map<std::string, std::string> data;
};

TEST_F(PutGroupTest, TheDataOfAllFilesGoesOutInFullChunksThenEachFatOnceThenTheDirectoryOnce) {
  make(40000, 4);  // clusters of 2 KiB
  mount_logged();
  // 3000 bytes: two clusters each, the last one up to the file's end and its last two sectors
  // filled with zeros where the next file follows in the same chunk: all but the last file's.
  const std::vector<std::string> names = put(40, 3000);
  EXPECT_EQ(vs->s().copy_to_rec().report().copied, 40);
  std::vector<Area> order;
  std::uint32_t data_sectors = 0;
  std::vector<std::uint32_t> data_counts;
  for (const SectorRequest& r : writes()) {
    const Area a = area_of(r);
    if (order.empty() || order.back() != a) order.push_back(a);
    if (a == Area::data) {
      data_sectors += r.count;
      data_counts.push_back(r.count);
    }
  }
  EXPECT_EQ(order, (std::vector<Area>{Area::data, Area::fat1, Area::fat2, Area::root}));
  EXPECT_EQ(data_sectors, 40u * 8 - 2);
  // 318 sectors: three full chunks and the rest.
  EXPECT_EQ(data_counts, (std::vector<std::uint32_t>{96, 96, 96, 30}));
  const std::vector<SectorRequest> all = writes();
  const auto in = [&](Area a) {
    return std::count_if(all.begin(), all.end(), [&](auto& r) { return area_of(r) == a; });
  };
  EXPECT_EQ(in(Area::fat1), 1);
  EXPECT_EQ(in(Area::root), 1);  // 120 slots in adjacent sectors: one request
  // The files lie side by side (in the order the PC list shows them).
  std::vector<std::vector<std::uint32_t>> chains;
  for (const std::string& name : names) chains.push_back(vol->chain_of(name));
  std::sort(chains.begin(), chains.end());
  for (std::size_t i = 0; i < chains.size(); ++i) {
    ASSERT_EQ(chains[i].size(), 2u);
    EXPECT_EQ(chains[i][1], chains[i][0] + 1);
    if (i > 0) {
      EXPECT_EQ(chains[i][0], chains[i - 1][1] + 1);
    }
  }
  expect_whole(names);
  EXPECT_EQ(vol->fsck_remarks(), std::vector<std::string>{});
}

// Clusters of 32 KiB and 64 KiB do not divide into chunks of 96 sectors: what is left of a chunk
// waits for the next cluster, and only the file's end goes out in a shorter request.
TEST_F(PutGroupTest, ABigFileOnLargeClustersGoesOutInWholeChunks) {
  for (int spc : {64, 128}) {
    SCOPED_TRACE(std::to_string(spc) + " sectors per cluster");
    make(600000, spc);
    mount_logged();
    const std::vector<std::string> names = put(1, 2u << 20);  // 4096 sectors: 42 chunks and 64
    std::vector<std::uint32_t> data_counts;
    for (const SectorRequest& r : writes())
      if (area_of(r) == Area::data) data_counts.push_back(r.count);
    std::vector<std::uint32_t> expected(42, 96);
    expected.push_back(64);
    EXPECT_EQ(data_counts, expected);
    expect_whole(names);
    EXPECT_EQ(vol->fsck_remarks(), std::vector<std::string>{});
  }
}

TEST_F(PutGroupTest, AGroupIsCommittedAgainOnceFourMebibytesHaveGoneOutSinceTheLast) {
  make(40000, 4);
  mount_logged();
  const std::vector<std::string> names = put(6, 1u << 20);
  std::uint32_t fat1 = 0, data_before_first_fat = 0;
  for (const SectorRequest& r : writes()) {
    if (area_of(r) == Area::fat1) ++fat1;
    if (area_of(r) == Area::data && fat1 == 0) data_before_first_fat += r.count;
  }
  EXPECT_GE(fat1, 2u);
  // The bound is looked at after each file: at most one file beyond 4 MiB.
  EXPECT_LE(data_before_first_fat, (5u << 20) / 512);
  expect_whole(names);
  EXPECT_EQ(vol->fsck_remarks(), std::vector<std::string>{});
}

TEST_F(PutGroupTest, AStopInTheGroupsDataLeavesEveryFileOfItUnlistedAndSaysSo) {
  make(40000, 4);
  ASSERT_TRUE(vol->put("keep.bin", 5000));
  mount();
  const std::uint32_t after_mount = vs->recorder().sector_requests();
  const std::string before = vol->mdir("").output;
  // The first chunk carries the two small files and the start of the big one; the second fails.
  mount({.wrong_reply_at = after_mount + 2});
  const std::uint16_t free_before = vs->s().allocation().Szukaj_wolne_klaustry();
  std::vector<std::string> paths;
  for (const std::string name : {"Maly 0.wav", "Maly 1.wav", "Duzy.wav"}) {
    data[name] = make_pc_file(pc + name, name == std::string("Duzy.wav") ? 200000 : 3000, 9);
    paths.push_back(pc + name);
  }
  vs->s().run("put", [&] { vs->s().copy_to_rec().put_files(paths); });
  const std::vector<ItemReport>& items = vs->s().outcome().items;
  ASSERT_EQ(items.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(items[i].result, ItemResult::failed) << i;
    EXPECT_EQ(items[i].why.code, Why::put_not_listed) << i;
  }
  EXPECT_EQ(items[2].why.code, Why::put_data_write_failed);
  EXPECT_FALSE(vs->s().outcome().ok);
  EXPECT_EQ(vs->s().allocation().Szukaj_wolne_klaustry(), free_before);  // nothing kept in memory either
  EXPECT_EQ(vol->mdir("").output, before);
  EXPECT_EQ(vol->fsck_remarks(), std::vector<std::string>{});
}

TEST_F(PutGroupTest, AbortInsideAFileCommitsTheFilesWholeBeforeIt) {
  make(40000, 4);
  mount();
  std::vector<std::string> paths;
  for (const auto& [name, size] : {std::pair<std::string, std::size_t>{"Pierwszy.wav", 3000},
                                   {"Drugi.wav", 5000},
                                   {"Dlugi.wav", 400000},
                                   {"Ostatni.wav", 3000}}) {
    data[name] = make_pc_file(pc + name, size, static_cast<unsigned>(size));
    paths.push_back(pc + name);
  }
  // Inside the long file, some clusters in.
  vs->ui.on_process_messages = [&] {
    if (vs->s().copy_to_rec().bytes_written() > 8000 + 20000) vs->s().dispatch("Button20Click");
  };
  vs->s().run("put", [&] { vs->s().copy_to_rec().put_files(paths); });
  EXPECT_EQ(results(),
            (std::vector<ItemResult>{ItemResult::done, ItemResult::done, ItemResult::failed, ItemResult::skipped}));
  expect_whole({"Pierwszy.wav", "Drugi.wav"});
  EXPECT_FALSE(vol->get("Dlugi.wav").has_value());
  EXPECT_EQ(vol->fsck_remarks(), std::vector<std::string>{});  // not even lost clusters
}

TEST_F(PutGroupTest, ASubdirectoryGrowsWithinTheGroupItsClearedClustersOutBeforeTheFatLinksThem) {
  make(40000, 4);  // a cluster of the directory holds 64 entries
  ASSERT_TRUE(vol->mkdir("NAGRANIA"));
  mount_logged();
  ASSERT_TRUE(vs->enter("NAGRANIA"));
  log->requests.clear();
  // 3 entries each: 50 files fill three clusters of the directory.
  const std::vector<std::string> names = put(50, 1000);
  EXPECT_EQ(vs->s().copy_to_rec().report().copied, 50);
  const std::vector<SectorRequest> all = writes();
  const auto fat1 = std::find_if(all.begin(), all.end(), [&](auto& r) { return area_of(r) == Area::fat1; });
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](auto& r) { return area_of(r) == Area::fat1; }), 1);
  const std::vector<std::uint32_t> chain = vol->chain_of("NAGRANIA");
  ASSERT_EQ(chain.size(), 3u);
  const VolumeState& v = vs->st().vol;
  for (std::size_t i = 1; i < chain.size(); ++i) {
    const std::uint32_t lba = v.Data_start + (chain[i] - 2) * v.Sec_per_clus;
    const auto covers = [&](const SectorRequest& r) { return r.lba <= lba && lba + v.Sec_per_clus <= r.lba + r.count; };
    EXPECT_TRUE(std::any_of(all.begin(), fat1, covers)) << "cluster " << chain[i] << " cleared before the FAT";
    EXPECT_TRUE(std::any_of(fat1, all.end(), covers)) << "cluster " << chain[i] << " given its entries after";
  }
  expect_whole(names, "NAGRANIA/");
  EXPECT_EQ(vol->fsck_remarks(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vem::test
