// Subdirectories that grow: a copy or MD that finds no run of free slots extends the directory
// by a cleared cluster. fsck.fat and mtools accept every grown directory, every file reads back,
// and a stop at any request of the growth leaves at most a lost cluster.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "model/state.h"
#include "support/mtools.h"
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

TEST_F(DirGrowthTest, AStopAtAnyRequestOfTheGrowthLeavesAtMostALostCluster) {
  vol = std::make_unique<ToolVolume>(dir + "card.img", 20000, 1);  // 16 entries a cluster
  ASSERT_TRUE(vol->mkdir("FULL"));
  for (int i = 0; i < 14; ++i) ASSERT_TRUE(vol->put("FULL/F" + std::to_string(i) + ".TXT", 100));
  ASSERT_EQ(clusters_of("FULL"), 1u);
  const std::string image = vol->image(), pristine = dir + "pristine.img";
  fs::copy_file(image, pristine);

  mount();
  ASSERT_TRUE(vs->enter("FULL"));
  const std::uint32_t before = vs->recorder().sector_requests();
  put({{"X.TXT", 100}});
  ASSERT_EQ(vs->s().copy_to_rec().report().copied, 1);
  const std::uint32_t requests = vs->recorder().sector_requests() - before;
  ASSERT_EQ(clusters_of("FULL"), 2u);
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

}  // namespace
}  // namespace vem::test
