// Selections that scale: a click that counts a selection of many recorder items reads one
// cluster, and ">" of many one-cluster files reads each file's cluster once, as the single
// lookups did; the figures and the copied bytes are those of the lookups one by one.

#include <gtest/gtest.h>

#include <filesystem>

#include "backends/emu_driver.h"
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

TEST(SelectionCost, ManyItemsAreCountedAndCopiedWithOneReadEach) {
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
  EXPECT_EQ(reads(log.requests), 300u);  // each file's one cluster
  for (const std::string& n : names) EXPECT_TRUE(same_bytes(slurp(out + n), data[n])) << n;
}

}  // namespace
}  // namespace vem::test
