// Only the sectors that hold a file's bytes cross the link: a get reads a file's last cluster up
// to the sector of its last byte, and a put writes it so far; both join runs across gaps only
// where reading or writing the gap is cheaper than a request of its own. Volumes by mkfs.fat,
// files by mcopy and read back by mtools and fsck.fat, requests by a log of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/tool_card_test.h"

namespace vem::test {
namespace {

// Files of one size on a volume of one cluster size, and the data requests that move them: (first
// sector from the data start, count).
struct Case {
  const char* what;
  std::uint32_t part_secs;
  int spc;
  std::size_t size;
  int files;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> requests;
};

class FileSectorsTest : public ToolCardTest {
 protected:
  void mount_in_d() {
    mount_logged();
    ASSERT_TRUE(vs->enter("D"));
    log->requests.clear();
  }
  // `count` PC files of `size` bytes with 8.3 names; their bytes go into `data`.
  std::vector<std::string> pc_files(int count, std::size_t size) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
      const std::string name = "F" + std::to_string(10 + i) + ".BIN";
      paths.push_back(pc + name);
      data[name] = make_pc_file(paths.back(), size, static_cast<unsigned>(i + 1));
    }
    return paths;
  }
  // The data area's requests of one kind, as (first sector from the data start, count).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> data_requests(char op) const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    const std::uint32_t data_start = vs->st().vol.Data_start;
    for (const SectorRequest& r : log->requests)
      if (r.op == op && r.lba >= data_start) out.emplace_back(r.lba - data_start, r.count);
    return out;
  }
  // ">" of every file of the directory shown into the PC folder `out`.
  void get_all(const std::string& out) {
    std::filesystem::create_directories(out);
    const std::string marker = out + "marker";
    make_pc_file(marker, 1, 1);
    vs->open_pc_files({marker});
    vs->select_all_files();
    log->requests.clear();  // the click reads the file it lands on for its own purposes
    vs->copy_to_pc();
  }

  std::map<std::string, std::string> data;
};

// Files side by side, written by mcopy in a row, each starting a cluster of its own.
TEST_F(FileSectorsTest, AGetReadsEachFileUpToItsLastBytesSectorAndJoinsOnlyCheapGaps) {
  const Case cases[] = {
      // 8 of 64 sectors: a gap of 56 is dearer than a request.
      {"4 KiB on 32 KiB clusters", 300000, 64, 4096, 3, {{64, 8}, {128, 8}, {192, 8}}},
      {"one byte past 4 KiB", 300000, 64, 4097, 2, {{64, 9}, {128, 9}}},
      {"a cluster and a bit", 300000, 64, 32768 + 512 * 14 + 1, 2, {{64, 79}, {192, 79}}},
      // 2 of 4 sectors: gaps of 2 are read along, up to where the chunk of the last file's end ends.
      {"1 KiB on 2 KiB clusters", 40000, 4, 1024, 30, {{4, 94}, {100, 22}}},
      // The gaps at the bound: 15 sectors are read along, 16 cost a request of their own.
      {"a gap of 15 sectors", 80000, 16, 512, 3, {{16, 33}}},
      {"a gap of 16 sectors", 150000, 32, 8192, 3, {{32, 16}, {64, 16}, {96, 16}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.part_secs, c.spc);
    ASSERT_TRUE(vol->mkdir("D"));
    data.clear();
    ASSERT_TRUE(vol->put_files(pc_files(c.files, c.size), "D"));
    mount_in_d();
    const std::string out = dir + "out/";
    get_all(out);
    EXPECT_EQ(vs->s().copy_to_pc().report().copied, c.files);
    EXPECT_EQ(data_requests('r'), c.requests);
    for (const auto& [name, bytes] : data) EXPECT_TRUE(same_bytes(slurp(out + name), bytes)) << name;
  }
}

// "<" into an empty directory: its files take the clusters behind it in a row.
TEST_F(FileSectorsTest, APutWritesEachFileUpToItsLastBytesSectorAndFillsOnlyCheapGapsInTheChunk) {
  const Case cases[] = {
      {"4 KiB on 32 KiB clusters", 300000, 64, 4096, 3, {{64, 8}, {128, 8}, {192, 8}}},
      {"1 KiB on 16 KiB clusters", 300000, 32, 1024, 3, {{32, 2}, {64, 2}, {96, 2}}},
      // The rest of each cluster but the last file's goes along: 14 sectors cost less than a request.
      {"1 KiB on 8 KiB clusters", 200000, 16, 1024, 10, {{16, 96}, {112, 50}}},
      {"3000 bytes on 2 KiB clusters", 40000, 4, 3000, 10, {{4, 78}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.part_secs, c.spc);
    ASSERT_TRUE(vol->mkdir("D"));
    mount_in_d();
    data.clear();
    vs->open_pc_files(pc_files(c.files, c.size));
    vs->select_pc();
    vs->copy_to_rec();
    EXPECT_EQ(vs->s().copy_to_rec().report().copied, c.files);
    // The files' writes: those behind the directory's own cluster.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;
    for (const auto& w : data_requests('w'))
      if (w.first >= static_cast<std::uint32_t>(c.spc)) writes.push_back(w);
    EXPECT_EQ(writes, c.requests);
    vs.reset();
    for (const auto& [name, bytes] : data) {
      const auto got = vol->get("D/" + name);
      ASSERT_TRUE(got.has_value()) << name;
      EXPECT_TRUE(same_bytes(*got, bytes)) << name;
    }
    EXPECT_EQ(vol->fsck_remarks(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace vem::test
