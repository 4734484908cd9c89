// A replacement whose new name takes more entries than the old one: "song.wav" over the short
// entry SONG.WAV needs a long-name entry, so the new entries go into fresh slots (in the directory
// sector before the old one's, or after it) and the old one is removed after them. The drive not
// ready at each request in turn: what the report says of the file is what the volume holds; an old entry left beside
// the new one, or an old chain whose FAT write failed, is told as damage, never as copied.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "model/outcome.h"
#include "support/entry_patch.h"
#include "support/tool_card_test.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

// How many recorder list items of the root name song.wav (case and blanks aside).
int songs_listed(const ToolVolume& vol) {
  int n = 0;
  for (std::string item : vol.expected_items("")) {
    std::string name = item.substr(0, item.size() - 6);
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    n += name == "song.wav";
  }
  return n;
}

class ReplaceMovesTest : public ToolCardTest {
 protected:
  void put_song(emu::Faults faults = {}) {
    mount(faults);
    vs->open_pc_files({pc + "song.wav"});
    vs->select_pc();
    vs->ui.yes_no_cancel = {Answer::yes};
    vs->copy_to_rec();
  }
  const ItemReport& item() { return vs->s().outcome().items.at(0); }
};

// Where the old entry lies against the fresh slots the new name takes.
struct Layout {
  const char* what;
  int fillers;              // 8.3 files put before SONG.WAV
  std::vector<int> freed;   // fillers deleted afterwards, leaving free slots
  std::uint32_t song_slot;  // SONG.WAV's slot in the root
};

class ReplaceMovesLayout : public ReplaceMovesTest, public ::testing::WithParamInterface<Layout> {};

// Never neither: the old file or the new one is listed after every stop, since the new entries
// are written before the old one is removed, whichever sector each lies in.
TEST_P(ReplaceMovesLayout, EveryStopIsToldAsTheVolumeHoldsIt) {
  const Layout& layout = GetParam();
  make();
  for (int i = 0; i < layout.fillers; ++i) ASSERT_TRUE(vol->put("F" + std::to_string(i) + ".BIN", 100));
  ASSERT_TRUE(vol->put("SONG.WAV", 3000));
  for (const int i : layout.freed) ASSERT_EQ(vol->sh("mdel " + vol->on("F" + std::to_string(i) + ".BIN")).code, 0);
  ASSERT_EQ((entry_offset(*vol, "", "SONG    WAV") - places_of(*vol).root * 512) / 32, layout.song_slot);
  const std::string fresh = make_pc_file(pc + "song.wav", 5000, 4);
  const std::string pristine = dir + "pristine.img";
  fs::copy_file(vol->image(), pristine);

  mount();
  const std::uint32_t mounted = vs->recorder().sector_requests();  // each fresh session's the same
  put_song();
  ASSERT_EQ(item().result, ItemResult::done) << item().why;
  ASSERT_EQ(songs_listed(*vol), 1);
  ASSERT_EQ(vol->get("song.wav"), fresh);
  ASSERT_TRUE(vol->fsck_remarks().empty()) << ::testing::PrintToString(vol->fsck_remarks());
  ASSERT_NE(vol->mdir("").output.find("song.wav"), std::string::npos);  // the long name: new slots
  const std::uint32_t requests = vs->recorder().sector_requests();

  int both = 0, fat = 0;
  for (std::uint32_t n = mounted + 1; n <= requests; ++n) {
    fs::copy_file(pristine, vol->image(), fs::copy_options::overwrite_existing);
    put_song({.not_ready_at = n});
    const std::string what = "stop at request " + std::to_string(n) + ": " + item().why.text();
    const int listed = songs_listed(*vol);
    const bool clean = vol->fsck_remarks().empty();
    EXPECT_GE(listed, 1) << what << ": neither the old file nor the new one is listed";
    if (item().result == ItemResult::done) {
      EXPECT_EQ(listed, 1) << what;
      EXPECT_TRUE(clean) << what;
      EXPECT_EQ(vol->get("song.wav"), fresh) << what;
    }
    if (listed == 2) {
      ++both;
      EXPECT_EQ(item().result, ItemResult::damaged) << what;
      EXPECT_EQ(item().why.code, Why::put_old_entry_stayed) << what;
    } else if (listed == 1 && !clean && item().result == ItemResult::damaged) {
      ++fat;
      EXPECT_EQ(item().why.code, Why::put_old_chain_not_freed) << what;
    }
    if (item().result == ItemResult::damaged) {
      EXPECT_FALSE(vs->s().outcome().ok) << what;
    }
  }
  EXPECT_GT(both, 0) << "no stop left the old entry beside the new one";
  EXPECT_GT(fat, 0) << "no stop fell on the FAT write that frees the old chain";
}

INSTANTIATE_TEST_SUITE_P(OldEntry, ReplaceMovesLayout,
                         ::testing::Values(
                             // SONG.WAV in the first slot of the root's second sector, two free slots in its first.
                             Layout{"AfterTheFreshSlots", 16, {3, 4}, 16},
                             // SONG.WAV in the last slot of the root's first sector, the fresh slots in its second.
                             Layout{"BeforeTheFreshSlots", 15, {}, 15}),
                         [](const ::testing::TestParamInfo<Layout>& p) { return std::string(p.param.what); });

}  // namespace
}  // namespace vem::test
