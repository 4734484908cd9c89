// The PC file list.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/cp1250.h"
#include "base/pc_path.h"
#include "support/session_fixture.h"

namespace vem::test {
namespace {

// Plays the open-file dialog through a fake session and compares the list box, the labels and the
// session state that follow. An answer has to be queued before the Button23Click that takes it; a
// click with none queued counts as a cancelled dialog. Selecting is a second step: the items are
// marked first, then one ListBox2Click recomputes the count and the sum from the files on disk.
class PcListTest : public FakeSessionTest {
 protected:
  void SetUp() override {
    start();
    // A folder per test: ctest runs the tests side by side.
    dir = ::testing::TempDir() + "pclist_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    // The temp folder outlives a run, so files left by an earlier one are cleared first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  // The stream is a temporary, closed at the end of its statement, so the full size is on disk
  // before the path is returned.
  std::string make(const std::string& name, std::size_t size) {
    std::ofstream(dir + name, std::ios::binary) << std::string(size, 'x');
    return dir + name;
  }
  // Adds to the marks already set: {0, 1} and then {2} leaves three items selected.
  void select(std::initializer_list<int> items) {
    for (int i : items) form().set_selected("ListBox2", i, true);
    session->dispatch("ListBox2Click");
  }
  std::string dir;
};

TEST_F(PcListTest, ChosenFilesFillTheListSortedAndTheFolderEndsWithASlash) {
  ui.open_answers.push_back({make("e.wav", 1), make("B.wav", 1), make("a.wav", 1), make("d.wav", 1), make("c.wav", 1)});
  session->dispatch("Button23Click");
  // Case does not count in the order; by byte value B.wav would come before a.wav.
  EXPECT_EQ(form().items("ListBox2"), (std::vector<std::string>{"a.wav", "B.wav", "c.wav", "d.wav", "e.wav"}));
  EXPECT_EQ(st().pc.Pc_dir, dir);
  EXPECT_EQ(form().text("Label20"), dir);
  EXPECT_EQ(form().text("Label13"), "c.wav");  // the last name added
  EXPECT_EQ(ui.open_requests.at(0).title, "Otwieranie zbiow *.*");
}

TEST_F(PcListTest, ACancelledDialogChangesNothing) {
  ui.open_answers.push_back({make("keep.wav", 1)});
  session->dispatch("Button23Click");
  session->dispatch("Button23Click");
  EXPECT_EQ(form().items("ListBox2"), std::vector<std::string>{"keep.wav"});
  EXPECT_EQ(form().text("Label20"), dir);
}

// A new name typed in an empty folder chooses the folder; it is no file, so it is not listed.
TEST_F(PcListTest, ANameWithNoFileChoosesTheFolderAndIsNotListed) {
  ui.open_answers.push_back({dir + "new name.wav"});
  session->dispatch("Button23Click");
  EXPECT_TRUE(form().items("ListBox2").empty());
  EXPECT_EQ(st().pc.Pc_dir, dir);
  EXPECT_EQ(form().text("Label20"), dir);
  // Beside chosen files, only those are listed.
  ui.open_answers.push_back({make("real.wav", 1), dir + "typed.wav"});
  session->dispatch("Button23Click");
  EXPECT_EQ(form().items("ListBox2"), std::vector<std::string>{"real.wav"});
}

TEST_F(PcListTest, ANameOutsideWindows1250KeepsItsRealPath) {
  ui.open_answers.push_back({make("nagranie ☃ łąka.wav", 5)});
  session->dispatch("Button23Click");
  // Windows-1250 has the Polish letters but no snowman, so only that character turns into an
  // underscore.
  EXPECT_EQ(form().item("ListBox2", 0), from_utf8("nagranie _ łąka.wav"));
  EXPECT_EQ(session->pc_list().path_of(0), dir + "nagranie ☃ łąka.wav");
  select({0});
  // The five bytes can only be found through the real path, as no file has the name shown.
  EXPECT_EQ(st().pc.Pc_sel_bytes, 5u);
}

TEST_F(PcListTest, SelectionSumsSizesInWholeKibAndSkipsVanishedFiles) {
  ui.open_answers.push_back({make("a", 1000), make("b", 23), make("c", 1), make("gone", 4096)});
  session->dispatch("Button23Click");
  select({0, 1});
  EXPECT_EQ(form().text("Label15"), "2/ 0 kB ");  // 1023 bytes
  select({2});
  EXPECT_EQ(form().text("Label15"), "3/ 1 kB ");  // 1024 bytes
  std::filesystem::remove(dir + "gone");
  select({3});
  // The vanished file still counts as selected, but its 4096 bytes are left out; with them the sum
  // would be 5 kB.
  EXPECT_EQ(form().text("Label15"), "4/ 1 kB ");
  EXPECT_EQ(form().text("Label1"), "gone - nie mozna otworzyc");
  for (int i = 0; i < 4; ++i) form().set_selected("ListBox2", i, false);
  session->dispatch("ListBox2Click");
  EXPECT_EQ(form().text("Label15"), "0/ 0 kB ");
  // Choosing files again leaves the figures until the next click.
  select({0});
  ui.open_answers.push_back({make("z", 9)});
  session->dispatch("Button23Click");
  EXPECT_EQ(st().pc.Pc_sel_count, 1u);
}

// Where a PC path's folder ends, by the rules of each system: a file chosen as C:\tmp\a.wav on
// Windows is "a.wav" in the folder C:\tmp\, not a file named "C:\tmp\a.wav" in no folder.
TEST(PcPaths, FolderAndNameSplitAsEachSystemSplitsThem) {
  struct Case {
    PcSystem system;
    std::string path, folder, name;
  };
  const std::vector<Case> cases = {
      {PcSystem::posix, "/tmp/a.wav", "/tmp/", "a.wav"},
      {PcSystem::posix, "a.wav", "", "a.wav"},
      {PcSystem::posix, "/a.wav", "", "a.wav"},  // as the list has always taken it
      {PcSystem::posix, "dir\\a.wav", "", "dir\\a.wav"},  // a backslash is a character of the name
      {PcSystem::posix, "C:a.wav", "", "C:a.wav"},
      {PcSystem::posix, "/tmp/dir/", "/tmp/dir/", ""},
      {PcSystem::windows, "C:\\tmp\\a.wav", "C:\\tmp\\", "a.wav"},
      {PcSystem::windows, "C:/tmp/a.wav", "C:/tmp/", "a.wav"},
      {PcSystem::windows, "C:\\tmp/sub\\a.wav", "C:\\tmp/sub\\", "a.wav"},  // both kinds in one path
      {PcSystem::windows, "Z:\\tmp\\vem_put\\big.bin", "Z:\\tmp\\vem_put\\", "big.bin"},
      {PcSystem::windows, "C:\\a.wav", "C:\\", "a.wav"},
      {PcSystem::windows, "C:a.wav", "C:", "a.wav"},  // the current folder of drive C
      {PcSystem::windows, "c:a.wav", "c:", "a.wav"},
      {PcSystem::windows, "\\\\server\\share\\nagrania\\a.wav", "\\\\server\\share\\nagrania\\", "a.wav"},
      {PcSystem::windows, "\\\\server\\share\\a.wav", "\\\\server\\share\\", "a.wav"},
      {PcSystem::windows, "\\\\?\\C:\\tmp\\a.wav", "\\\\?\\C:\\tmp\\", "a.wav"},
      {PcSystem::windows, "a.wav", "", "a.wav"},
      {PcSystem::windows, "sub\\a.wav", "sub\\", "a.wav"},
      {PcSystem::windows, "1:a.wav", "", "1:a.wav"},  // no drive letter
      {PcSystem::windows, "łąka\\żółw.wav", "łąka\\", "żółw.wav"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(folder_of(c.path, c.system), c.folder) << c.path;
    EXPECT_EQ(name_of(c.path, c.system), c.name) << c.path;
  }
}

}  // namespace
}  // namespace vem::test
