// put -r with the drive not ready at each sector request in turn: a directory told as not
// written is not on the volume, and a stop on a read after its MD is told by the drive's own
// reason, never as a failed directory write.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/cp1250.h"
#include "exchange/tree_copy.h"
#include "support/mtools.h"
#include "support/pc_tree.h"
#include "support/tools.h"
#include "support/volume_session.h"

namespace vem::test {
namespace {

// The sector requests of a mount, and of the mount and a fault-free put -r of `folder` after it:
// the stops to try lie between.
std::pair<std::uint32_t, std::uint32_t> requests_of(const std::string& image, const std::string& folder) {
  VolumeSession vs(image);
  EXPECT_TRUE(vs.mount());
  const std::uint32_t mounted = vs.recorder().sector_requests();
  vs.s().tree_copy().put_trees({folder});
  EXPECT_EQ(vs.s().tree_copy().report().failed, 0);
  return {mounted, vs.recorder().sector_requests()};
}

TEST(TreePutFaults, AStopAfterAnMdIsToldByTheDrivesReasonAndAFailedMdLeavesNoDirectory) {
  const std::string dir = fresh_dir("tree_put_faults");
  make_pc_tree(dir + "src", {{"Inne/A.TXT", "a"}, {"Inne/Sub/Deeper", kFolder}});
  const auto [mounted, total] = requests_of(ToolVolume(dir + "card.img", 40000, 4).image(), dir + "src/Inne");
  bool read_told = false;
  for (std::uint32_t k = mounted + 1; k <= total; ++k) {
    ToolVolume vol(dir + "card.img", 40000, 4);
    VolumeSession vs(vol.image(), {.not_ready_at = k});
    ASSERT_TRUE(vs.mount());
    TreeCopy& tree = vs.s().tree_copy();
    tree.put_trees({dir + "src/Inne"});
    for (const std::string& note : tree.report().notes) {
      const std::string text = to_utf8(note);
      const std::string where = text.substr(0, text.find(": "));
      if (text.find("blad zapisu katalogu") != std::string::npos) {
        EXPECT_NE(vol.mdir(where).code, 0) << "request " << k << ": " << text << " but mdir finds it";
      }
      if (text.find("odczyt przerwany: naped nie gotowy") != std::string::npos) {
        read_told = true;
        EXPECT_EQ(vol.mdir(where).code, 0) << "request " << k << ": " << text << " but mdir does not find it";
      }
    }
  }
  EXPECT_TRUE(read_told) << "no stop on the read after an MD was told by the drive's reason";
}

// A wrong reply at each request in turn. A "<" of a folder's files that stopped (a transfer
// failed: its file is not on the volume though its folder is) ends the walk there: no folder
// after it is made. An MD whose write failed is told by its own reason, not as no room.
TEST(TreePutFaults, AStoppedCopyOfAFoldersFilesEndsTheWalk) {
  const std::string dir = fresh_dir("tree_put_stopped");
  make_pc_tree(dir + "src", {{"Inne/A.TXT", std::string(5000, 'a')}, {"Inne/Sub/B.TXT", "b"}});
  const auto [mounted, total] = requests_of(ToolVolume(dir + "card.img", 40000, 4).image(), dir + "src/Inne");
  int stopped_in_files = 0;
  for (std::uint32_t k = mounted + 1; k <= total; ++k) {
    ToolVolume vol(dir + "card.img", 40000, 4);
    VolumeSession vs(vol.image(), {.wrong_reply_at = k});
    ASSERT_TRUE(vs.mount());
    TreeCopy& tree = vs.s().tree_copy();
    tree.put_trees({dir + "src/Inne"});
    // The card has room: a failed write is never told as a shortage of it.
    for (const std::string& note : tree.report().notes)
      EXPECT_EQ(note.find("brak miejsca"), std::string::npos) << "request " << k << ": " << note;
    if (vol.mdir("Inne").code == 0 && !vol.get("Inne/A.TXT").has_value()) {
      ++stopped_in_files;
      EXPECT_TRUE(tree.report().stopped) << "request " << k;
      EXPECT_NE(vol.mdir("Inne/Sub").code, 0) << "request " << k << ": the walk went on after the stop";
    }
  }
  EXPECT_GT(stopped_in_files, 0);
}

}  // namespace
}  // namespace vem::test
