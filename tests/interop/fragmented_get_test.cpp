// ">" of a fragmented file whose transfers fail part way: its clusters are read in ascending
// order, so a later part of the file may come before an earlier one. What is kept as
// NAME.incomplete is the part from the file's start on that came without a gap, never bytes
// behind a hole.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emu/recorder.h"
#include "model/outcome.h"
#include "support/fat_image.h"
#include "support/tools.h"
#include "support/volume_session.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kClusterBytes = 4 * 512;
constexpr std::uint32_t kSize = 4 * kClusterBytes - 100;

TEST(FragmentedGet, AFailedTransferKeepsOnlyTheGapFreeStartOfTheFile) {
  const struct {
    const char* what;
    std::vector<std::uint32_t> chain;
    std::uint32_t failing_transfer;  // counted from 1 in the order the copy reads
    std::size_t kept;                // bytes kept from the file's start
  } cases[] = {
      {"later clusters lower, the second transfer fails", {50, 51, 10, 11}, 2, 0},
      {"later clusters lower, the first transfer fails", {50, 51, 10, 11}, 1, 0},
      {"later clusters higher, the second transfer fails", {10, 11, 50, 51}, 2, 2 * kClusterBytes},
  };
  for (const auto& c : cases) {
    const std::string dir = fresh_dir("fragmented_get");
    FatImage img(dir + "card.img", 40000);
    img.add(0, {});
    img.root_entries(entries([&](DirWriter& w) {
      w.put(short_entry("FRAG    WAV", 0x20, static_cast<std::uint16_t>(c.chain.front()), kSize));
    }));
    std::string file;
    for (std::uint32_t k : c.chain) {
      img.write(img.cluster_lba(k), std::vector<std::uint8_t>(kClusterBytes, static_cast<std::uint8_t>(k)));
      file += std::string(kClusterBytes, static_cast<char>(k));
    }
    file.resize(kSize);
    img.chain(c.chain);
    const std::string pc = dir + "pc/";
    fs::create_directories(pc);
    std::ofstream(pc + "marker.txt") << "x";

    // The sector requests before the copy's two transfers, which are its last.
    std::uint32_t before_data = 0;
    {
      VolumeSession probe(img.path());
      ASSERT_TRUE(probe.mount());
      probe.open_pc_files({pc + "marker.txt"});
      probe.select_rec({"FRAG.WAV"});
      probe.copy_to_pc();
      before_data = probe.recorder().sector_requests() - 2;
      fs::remove(pc + "FRAG.WAV");
    }
    emu::Faults faults;
    faults.wrong_reply_at = before_data + c.failing_transfer;
    VolumeSession vs(img.path(), faults);
    ASSERT_TRUE(vs.mount()) << c.what;
    vs.open_pc_files({pc + "marker.txt"});
    vs.select_rec({"FRAG.WAV"});
    vs.copy_to_pc();
    const std::vector<ItemReport>& items = vs.s().outcome().items;
    ASSERT_EQ(items.size(), 1u) << c.what;
    EXPECT_EQ(items[0].result, ItemResult::incomplete) << c.what << ": " << items[0].why;
    EXPECT_FALSE(fs::exists(pc + "FRAG.WAV")) << c.what;
    EXPECT_TRUE(same_bytes(slurp(pc + "FRAG.WAV.incomplete"), file.substr(0, c.kept))) << c.what;
  }
}

}  // namespace
}  // namespace vem::test
