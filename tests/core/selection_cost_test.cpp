// Selections that scale: a click that counts a selection of many recorder items reads one
// cluster, and ">" of many one-cluster files reads their clusters together, those side by side in
// shared chunks, and nothing else; the figures and the copied bytes are those of the lookups one
// by one.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <set>

#include "backends/emu_driver.h"
#include "fat/volume.h"
#include "link/sector_transfers.h"
#include "model/form_model.h"
#include "model/state.h"
#include "support/mtools.h"
#include "support/request_log.h"
#include "support/tools.h"
#include "support/volume_session.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

std::size_t reads(const std::vector<SectorRequest>& log) {
  std::size_t n = 0;
  for (const SectorRequest& r : log) n += r.op == 'r';
  return n;
}

TEST(SelectionCost, ManyItemsAreCountedAndCopiedInSharedReads) {
  const std::string dir = fresh_dir("SelectionCostManyItems"), pc = dir + "pc/", out = dir + "out/";
  fs::create_directories(pc);
  fs::create_directories(out);
  ToolVolume vol(dir + "card.img", 20000, 4);
  std::vector<std::string> paths, names;
  std::map<std::string, std::string> data;
  for (int i = 0; i < 300; ++i) {
    names.push_back("plik " + std::to_string(1000 + i) + ".bin");
    paths.push_back(pc + names.back());
    data[names.back()] = make_pc_file(paths.back(), 1000 + i, static_cast<unsigned>(i + 1));
  }
  ASSERT_TRUE(vol.mkdir("D"));
  ASSERT_TRUE(vol.put_files(paths, "D"));

  EmuConfig cfg;
  cfg.recorder.card.image = vol.image();
  auto logging = std::make_unique<LoggingDriver>(std::make_unique<EmuDriver>(cfg));
  LoggingDriver& log = *logging;
  VolumeSession vs(std::move(logging));
  ASSERT_TRUE(vs.mount());
  ASSERT_TRUE(vs.enter("D"));
  if (std::FILE* f = std::fopen((out + "marker").c_str(), "w")) std::fclose(f);
  vs.open_pc_files({out + "marker"});

  log.requests.clear();
  vs.select_rec(names);  // one click on the last
  EXPECT_EQ(reads(log.requests), 1u);
  EXPECT_EQ(vs.st().nav.Rec_sel_count, 300);
  std::uint32_t kib = 0;
  for (int i = 0; i < 300; ++i) kib += (1000 + i) / 1024;
  EXPECT_EQ(vs.st().nav.Rec_sel_kib, kib);
  EXPECT_EQ(vs.form().text("Label14"), "300/ " + std::to_string(kib) + " kB");

  log.requests.clear();
  vs.copy_to_pc();
  EXPECT_EQ(vs.s().copy_to_pc().report().copied, 300);
  // The files' clusters as mtools placed them, and the runs of them that lie side by side.
  std::set<std::uint32_t> clusters;
  for (const std::string& n : names) clusters.insert(vol.chain_of("D/" + n).at(0));
  ASSERT_EQ(clusters.size(), 300u);
  std::size_t runs = 0;
  for (auto it = clusters.begin(); it != clusters.end(); ++it) runs += it == clusters.begin() || *it != *std::prev(it) + 1;
  const std::uint32_t spc = vs.st().vol.Sec_per_clus, least = requests_for(300u * spc);
  EXPECT_GE(reads(log.requests), least);
  EXPECT_LE(reads(log.requests), least + runs + 1);  // a run's end may cut a chunk short
  EXPECT_LT(reads(log.requests), 300u / 4) << "a read per file";
  // Nothing but the files' own sectors is read.
  for (const SectorRequest& r : log.requests) {
    if (r.op != 'r') continue;
    for (std::uint32_t lba = r.lba; lba < r.lba + r.count; lba += spc) {
      const std::uint32_t c = (lba - cluster_lba(vs.st(), 2)) / spc + 2;
      EXPECT_TRUE(clusters.count(c)) << "sector " << lba << " of cluster " << c;
    }
  }
  for (const std::string& n : names) EXPECT_TRUE(same_bytes(slurp(out + n), data[n])) << n;
}

}  // namespace
}  // namespace vem::test
