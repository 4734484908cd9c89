// put -r with the drive not ready at each sector request in turn: a directory told as not
// written is not on the volume, and a stop on a read after its MD is told by the drive's own
// reason, never as a failed directory write.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/cp1250.h"
#include "exchange/tree_copy.h"
#include "support/fault_judge.h"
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
    for (const Reason& note : tree.report().notes) {
      const std::string text = to_utf8(note.text());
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
    for (const Reason& note : tree.report().notes)
      EXPECT_EQ(note.text().find("brak miejsca"), std::string::npos) << "request " << k << ": " << note;
    if (vol.mdir("Inne").code == 0 && !vol.get("Inne/A.TXT").has_value()) {
      ++stopped_in_files;
      EXPECT_TRUE(tree.report().stopped) << "request " << k;
      EXPECT_NE(vol.mdir("Inne/Sub").code, 0) << "request " << k << ": the walk went on after the stop";
    }
  }
  EXPECT_GT(stopped_in_files, 0);
}

// Each link fault at each request of a put -r of several folders: every PC file has one record,
// a file recorded as copied is on the card whole, and each one not copied is named with its
// reason, those of the folders the walk never reached or could not make among them.
TEST(TreePutFaults, AStoppedWalkNamesEveryFileItDidNotCopy) {
  const std::string dir = fresh_dir("tree_put_names");
  const std::map<std::string, std::string> files = {{"Inne/A.TXT", std::string(5000, 'a')},
                                                    {"Inne/B.TXT", "b"},
                                                    {"Inne/Sub/C.TXT", "c"},
                                                    {"Inne/Sub/Deeper/D.TXT", std::string(3000, 'd')},
                                                    {"Inne/Zweite/E.TXT", "e"}};
  make_pc_tree(dir + "src", {files.begin(), files.end()});
  const auto [mounted, total] = requests_of(ToolVolume(dir + "card.img", 40000, 4).image(), dir + "src/Inne");
  int named_unreached = 0;
  for (auto fault : {&emu::Faults::not_ready_at, &emu::Faults::wrong_reply_at, &emu::Faults::missing_reply_at,
                     &emu::Faults::disconnect_at}) {
    for (std::uint32_t k = mounted + 1; k <= total; ++k) {
      ToolVolume vol(dir + "card.img", 40000, 4);
      emu::Faults faults;
      faults.*fault = k;
      VolumeSession vs(vol.image(), faults);
      ASSERT_TRUE(vs.mount());
      TreeCopy& tree = vs.s().tree_copy();
      tree.put_trees({dir + "src/Inne"});
      const TreeReport& r = tree.report();
      const Tree card = volume_tree(vol.image() + "@@63S");
      int copied = 0;
      for (const auto& [path, bytes] : files) {
        const std::string at = "request " + std::to_string(k) + ", " + path;
        const auto record = std::find_if(r.items.begin(), r.items.end(),
                                         [&](const ItemReport& i) { return to_utf8(i.item) == path; });
        ASSERT_NE(record, r.items.end()) << at << ": no record";
        EXPECT_EQ(std::count_if(r.items.begin(), r.items.end(),
                                [&](const ItemReport& i) { return to_utf8(i.item) == path; }),
                  1)
            << at;
        const auto on_card = card.find(path);
        if (record->result == ItemResult::done) {
          ++copied;
          EXPECT_TRUE(on_card != card.end() && on_card->second == bytes) << at << ": told copied, not on the card";
          continue;
        }
        EXPECT_FALSE(record->why.empty()) << at;
        EXPECT_NE(std::find(r.notes.begin(), r.notes.end(), Reason(Why::copy_at, {w(record->item)}, record->why)),
                  r.notes.end())
            << at << ": not named (" << record->why << ")";
        if (record->result == ItemResult::failed || record->result == ItemResult::not_attempted) {
          EXPECT_EQ(on_card, card.end()) << at << ": told not copied (" << record->why << "), but on the card";
        }
        named_unreached += record->why.code == Why::tree_not_reached;
      }
      EXPECT_EQ(r.copied, copied) << "request " << k;
      if (copied < static_cast<int>(files.size())) {
        EXPECT_GT(r.failed, 0) << "request " << k;
      }
    }
  }
  EXPECT_GT(named_unreached, 0) << "no stop left a folder unreached";
}

}  // namespace
}  // namespace vem::test
