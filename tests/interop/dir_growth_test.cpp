// Subdirectories that grow: a copy or MD that finds no run of free slots extends the directory
// by a cleared cluster. fsck.fat and mtools accept every grown directory, every file reads back,
// and a stop at any request of the growth leaves at most a lost cluster.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "backends/emu_driver.h"
#include "base/cp1250.h"
#include "model/state.h"
#include "support/fault_judge.h"
#include "support/mtools.h"
#include "support/request_log.h"
#include "support/tools.h"
#include "support/volume_session.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

class DirGrowthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    pc = dir + "pc/";
    fs::create_directories(pc);
  }
  void mount(emu::Faults faults = {}) {
    vs = std::make_unique<VolumeSession>(vol->image(), faults);
    ASSERT_TRUE(vs->mount());
  }
  void put(const std::vector<std::pair<std::string, std::size_t>>& files) {
    std::vector<std::string> paths;
    for (const auto& [name, size] : files) {
      data[name] = make_pc_file(pc + name, size, static_cast<unsigned>(data.size() + 3));
      paths.push_back(pc + name);
    }
    vs->open_pc_files(paths);
    vs->select_pc();
    vs->copy_to_rec();
  }
  void md(const std::string& name) {
    vs->form().set_text("Edit12", name);
    vs->s().dispatch("Button11Click");
  }
  // Clusters of a directory's chain as mshowfat lists them.
  std::size_t clusters_of(const std::string& path) { return vol->chain_of(path).size(); }

  std::string dir, pc;
  std::unique_ptr<ToolVolume> vol;
  std::unique_ptr<VolumeSession> vs;
  std::map<std::string, std::string> data;
};

TEST_F(DirGrowthTest, ADirectoryMadeByMdTakesEveryFileAndStaysCleanForTheTools) {
  vol = std::make_unique<ToolVolume>(dir + "card.img", 20000, 2);  // clusters of 1 KiB: 32 entries
  mount();
  md("Nagrania z pracy");
  ASSERT_TRUE(vs->enter("Nagrania z pracy"));
  std::vector<std::pair<std::string, std::size_t>> files;
  for (int i = 0; i < 60; ++i) files.push_back({"Nagranie " + std::to_string(100 + i) + ".wav", 1500 + 37 * i});
  put(files);  // three entries each: 180 entries, six clusters
  EXPECT_EQ(vs->s().copy_to_rec().report().copied, 60);
  EXPECT_EQ(clusters_of("Nagrania z pracy"), 6u);
  md("Podkatalog");  // MD in the grown directory takes one more slot
  EXPECT_TRUE(ToolVolume::clean(vol->fsck())) << vol->fsck().output;
  for (const auto& [name, bytes] : data) {
    const auto got = vol->get("Nagrania z pracy/" + name);
    ASSERT_TRUE(got.has_value()) << name;
    EXPECT_TRUE(same_bytes(*got, bytes)) << name;
  }
  EXPECT_EQ(vol->mdir("Nagrania z pracy/Podkatalog").code, 0);
  // The list shows them all after the re-read, the directory's items first.
  EXPECT_EQ(vs->form().item_count("ListBox1"), 62);
}

TEST_F(DirGrowthTest, TheRootKeepsItsSizeAndItsRefusal) {
  vol = std::make_unique<ToolVolume>(dir + "card.img", 20000, 2);
  for (int i = 0; i < 1024; ++i) ASSERT_TRUE(vol->sh("mmd " + vol->on("D" + std::to_string(i))).code == 0);
  mount();
  put({{"EXTRA.TXT", 10}});
  EXPECT_EQ(vs->s().copy_to_rec().report().copied, 0);
  EXPECT_EQ(vs->st().dir.Dir_count, 1024u);
}

// The list holds 256 sectors of a directory: 64 clusters of 4 sectors. A directory of 63 full
// clusters grows into the 64th, and once that is full too the next name is refused as a full
// directory, with the volume left as it was.
TEST_F(DirGrowthTest, ADirectoryOneClusterBelowTheListsLimitGrowsIntoItsLastClusterAndNoFurther) {
  vol = std::make_unique<ToolVolume>(dir + "card.img", 40000, 4);  // 64 entries a cluster
  ASSERT_TRUE(vol->mkdir("BIG"));
  const std::string fillers = dir + "fillers/";
  fs::create_directories(fillers);
  for (int i = 0; i < 63 * 64 - 2; ++i) {  // "." and ".." take two entries
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.TXT", i);
    make_pc_file(fillers + name, 0, 0);
  }
  // By a pattern: the names of four thousand paths exceed what one shell word may hold.
  ASSERT_EQ(vol->sh("cd " + q(fillers) + " && mcopy -o F*.TXT " + vol->on("BIG/")).code, 0);
  ASSERT_EQ(clusters_of("BIG"), 63u);

  mount();
  ASSERT_TRUE(vs->enter("BIG"));
  put({{"X.TXT", 100}});
  EXPECT_EQ(vs->s().copy_to_rec().report().copied, 1);
  EXPECT_EQ(clusters_of("BIG"), 64u);
  EXPECT_EQ(vs->st().dir.Dir_cut, 0);
  std::vector<std::pair<std::string, std::size_t>> last_cluster;
  for (int i = 0; i < 63; ++i) last_cluster.push_back({"L" + std::to_string(i) + ".TXT", 10});
  put(last_cluster);
  EXPECT_EQ(vs->s().copy_to_rec().report().copied, 63);
  const std::string before = slurp(vol->image());
  put({{"OVER.TXT", 10}});
  EXPECT_EQ(vs->s().copy_to_rec().report().copied, 0);
  ASSERT_EQ(vs->s().outcome().items.size(), 1u);
  EXPECT_EQ(vs->s().outcome().items[0].why.code, Why::put_dir_full)
      << vs->s().outcome().items[0].why;
  EXPECT_TRUE(slurp(vol->image()) == before);
  EXPECT_EQ(clusters_of("BIG"), 64u);
  EXPECT_TRUE(ToolVolume::clean(vol->fsck())) << vol->fsck().output;
  EXPECT_TRUE(same_bytes(vol->get("BIG/X.TXT").value_or(""), data["X.TXT"]));
  EXPECT_TRUE(same_bytes(vol->get("BIG/L62.TXT").value_or(""), data["L62.TXT"]));
}

// What fsck.fat may say of a volume whose last operation stopped half way: lost clusters, and
// FATs that differ when the stop fell between the two copies.
bool at_most_lost_clusters(const std::vector<std::string>& remarks) {
  static const std::regex accepted(
      "Checking for unused clusters\\.|Reclaimed \\d+ unused clusters? \\(\\d+ bytes\\)( in \\d+ chains?)?\\.|"
      "FATs differ but appear to be intact\\.|  Using first FAT\\.|Leaving filesystem unchanged\\.|"
      "Free cluster summary wrong.*");
  for (const std::string& r : remarks)
    if (!std::regex_match(r, accepted)) return false;
  return true;
}

// The directory's last cluster and the one it grows by have their FAT entries in one FAT sector,
// or (a file of 600 clusters between them) in two that are not adjacent, so that no single
// request writes both: the new cluster's end mark is written before the link to it.
TEST_F(DirGrowthTest, AStopAtAnyRequestOfTheGrowthLeavesAtMostALostCluster) {
  for (const bool two_fat_sectors : {false, true}) {
    SCOPED_TRACE(two_fat_sectors ? "FAT entries in two sectors" : "FAT entries in one sector");
    vol = std::make_unique<ToolVolume>(dir + "card.img", 20000, 1);  // 16 entries a cluster
    ASSERT_TRUE(vol->mkdir("FULL"));
    for (int i = 0; i < 14; ++i) ASSERT_TRUE(vol->put("FULL/F" + std::to_string(i) + ".TXT", 100));
    if (two_fat_sectors) {
      ASSERT_TRUE(vol->put("BETWEEN.BIN", 600 * 512));
    }
    ASSERT_EQ(clusters_of("FULL"), 1u);
    const std::string image = vol->image(), pristine = dir + "pristine.img";
    fs::copy_file(image, pristine, fs::copy_options::overwrite_existing);

    mount();
    ASSERT_TRUE(vs->enter("FULL"));
    const std::uint32_t before = vs->recorder().sector_requests();
    put({{"X.TXT", 100}});
    ASSERT_EQ(vs->s().copy_to_rec().report().copied, 1);
    const std::uint32_t requests = vs->recorder().sector_requests() - before;
    const std::vector<std::uint32_t> chain = vol->chain_of("FULL");
    ASSERT_EQ(chain.size(), 2u);
    ASSERT_EQ(chain[0] / 256 + 1 < chain[1] / 256, two_fat_sectors) << chain[0] << " " << chain[1];
    ASSERT_TRUE(ToolVolume::clean(vol->fsck())) << vol->fsck().output;

    for (std::uint32_t n = 1; n <= requests; ++n) {
      fs::copy_file(pristine, image, fs::copy_options::overwrite_existing);
      // A fresh session takes the same requests for its mount and the entry as the first one.
      mount({.not_ready_at = before + n});
      ASSERT_TRUE(vs->enter("FULL"));
      put({{"X.TXT", 100}});
      const std::vector<std::string> remarks = vol->fsck_remarks();
      EXPECT_TRUE(at_most_lost_clusters(remarks)) << "stop at request " << n << ":\n"
                                                  << ::testing::PrintToString(remarks);
    }
  }
}

// One-shot faults, the link staying up: a wrong reply or a not-ready answer at each request of a
// growth under MD and under "<", into a subdirectory of two-sector clusters with one slot free.
// MD's growth takes a cluster a deleted file left full of bytes; "<" puts A.TXT into the last
// slot and a hole of its size, so that B.TXT's growth sends A's data out before its cleared
// cluster. MD either fails or leaves its directory listed, "<" lists each file whole or tells it
// is not listed, neither calls the directory full (it could grow), and the card has nothing
// worse than lost clusters.
TEST_F(DirGrowthTest, AOneShotFaultAtAnyRequestOfAGrowthIsToldAndLeavesTheCardSound) {
  vol = std::make_unique<ToolVolume>(dir + "card.img", 20000, 2);  // 32 entries a cluster
  ASSERT_TRUE(vol->mkdir("FULL"));
  for (int i = 0; i < 29; ++i) ASSERT_TRUE(vol->put("FULL/F" + std::to_string(i) + ".TXT", 10));
  make_pc_file(pc + "junk", 2048, 7);
  ASSERT_EQ(vol->sh("mcopy " + q(pc + "junk") + " " + vol->on("JUNK.BIN")).code, 0);
  ASSERT_TRUE(vol->put("KEEP.BIN", 100));
  ASSERT_EQ(vol->sh("mdel " + vol->on("JUNK.BIN")).code, 0);  // its two clusters are the first free ones
  const Tree before = volume_tree(vol->image() + "@@63S");
  const std::string image = vol->image(), pristine = dir + "pristine.img";
  fs::copy_file(image, pristine, fs::copy_options::overwrite_existing);

  struct Fault {
    const char* name;
    std::uint32_t emu::Faults::*at;
  };
  for (const bool by_md : {true, false}) {
    for (const Fault fault : {Fault{"wrong reply", &emu::Faults::wrong_reply_at},
                              Fault{"not ready", &emu::Faults::not_ready_at}}) {
      // The session's sector requests, the op's from `before_op` on.
      auto run_op = [&](emu::Faults faults, std::size_t& before_op) {
        fs::copy_file(pristine, image, fs::copy_options::overwrite_existing);
        data.clear();
        EmuConfig cfg;
        cfg.recorder.card.image = image;
        cfg.recorder.faults = faults;
        auto logging = std::make_unique<LoggingDriver>(std::make_unique<EmuDriver>(cfg));
        LoggingDriver* log = logging.get();
        vs = std::make_unique<VolumeSession>(std::move(logging));
        EXPECT_TRUE(vs->mount());
        EXPECT_TRUE(vs->enter("FULL"));
        before_op = log->requests.size();
        by_md ? md("Nowy katalog") : put({{"A.TXT", 2000}, {"B.TXT", 3000}});
        return log->requests;
      };
      std::size_t before_op = 0;
      const std::size_t requests = run_op({}, before_op).size() - before_op;
      ASSERT_EQ(clusters_of("FULL"), 2u);
      for (std::size_t k = 1; k <= requests; ++k) {
        const std::string at = std::string(by_md ? "MD" : "<") + ", " + fault.name + " at request " + std::to_string(k);
        emu::Faults faults;
        faults.*fault.at = static_cast<std::uint32_t>(before_op + k);
        std::size_t unused = 0;
        const std::vector<SectorRequest> made = run_op(faults, unused);
        // The op stops at the write that failed: nothing more is written over a drive whose state
        // it no longer knows.
        for (std::size_t i = before_op + k; i < made.size(); ++i)
          EXPECT_NE(made[i].op, 'w') << at << ": request " << i - before_op + 1 << " writes LBA " << made[i].lba;
        const std::vector<ItemReport> items = vs->s().outcome().items;
        vs.reset();
        Tree after = volume_tree(image + "@@63S");
        ASSERT_EQ(items.size(), by_md ? 1u : 2u) << at;
        for (const ItemReport& item : items) {
          const std::string path = "FULL/" + to_utf8(item.item) + (by_md ? "/" : "");
          const std::string bytes = by_md ? "" : data[to_utf8(item.item)];
          EXPECT_NE(item.result, ItemResult::no_room) << at << ": " << path << " " << item.why;
          if (item.result == ItemResult::done) {
            EXPECT_TRUE(after.contains(path) && after[path] == bytes) << at << ": " << path << " said done";
          } else if (item.result != ItemResult::unknown) {
            EXPECT_FALSE(after.contains(path)) << at << ": " << path << " said not done (" << item.why << ")";
            EXPECT_FALSE(item.why.empty()) << at << ": " << path;
          }
          after.erase(path);
        }
        EXPECT_EQ(after, before) << at;
        vol->fsck();  // cuts the volume out of the image for the judges
        EXPECT_EQ(remarks_beyond_lost_clusters(image + ".part"), std::vector<std::string>{}) << at;
        EXPECT_EQ(entries_behind_end_mark(image + ".part"), std::vector<std::string>{}) << at;
      }
    }
  }
}

}  // namespace
}  // namespace vem::test
