// Names in the folder (vemctl mount) through the kernel's FUSE, as a FAT folder on Linux has
// them: a name in another case is the card's entry, so everyday shell habits lose no file; 8.3
// names show the case other systems wrote them in. mtools made the card and judges it after.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "support/fuse_mount.h"
#include "support/mtools.h"
#include "support/tools.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

class FolderNames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = fuse_unusable(); !why.empty()) GTEST_SKIP() << why;
    dir = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    vol = std::make_unique<ToolVolume>(dir + "card.img", 40000, 4);
    mnt = dir + "mnt";
    fs::create_directories(mnt);
  }
  void TearDown() override {
    if (!mnt.empty() && mounted(mnt)) run("fusermount3 -u " + q(mnt));
  }
  void mount() {
    const Outcome m = run("timeout 60 " + bin("vemctl") + " --device " + q("emu:" + vol->image()) + " mount " + q(mnt));
    ASSERT_EQ(m.code, 0) << m.output;
  }
  void unmount() {
    ASSERT_EQ(run("fusermount3 -u " + q(mnt)).code, 0);
    ASSERT_TRUE(becomes_mounted(mnt, false));
  }
  // A PC file holding `bytes` put on the card at `path` by mcopy.
  void card_file(const std::string& path, const std::string& bytes) {
    std::ofstream(dir + "src", std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_TRUE(vol->put_file(dir + "src", path)) << path;
  }
  // What mtools lists in a directory: each file with its bytes, each directory as "<dir>".
  std::map<std::string, std::string> card_holds(const std::string& path) {
    std::map<std::string, std::string> out;
    std::istringstream lines(vol->sh("mdir -b " + vol->on(path)).output);
    const std::string prefix = "::/" + path + "/";
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with(prefix)) continue;
      const std::string name = line.substr(prefix.size());
      if (name.ends_with("/"))
        out[name.substr(0, name.size() - 1)] = "<dir>";
      else
        out[name] = vol->get(path + "/" + name).value_or("<unreadable>");
    }
    return out;
  }
  Outcome in_folder(const std::string& command) { return run("(cd " + q(mnt) + " && " + command + ")"); }

  std::string dir, mnt;
  std::unique_ptr<ToolVolume> vol;
};

// Each line of the table in a directory of its own on one card: what the card holds first (a
// name ending in "/" a directory), the command, whether it succeeds, what the card holds after.
TEST_F(FolderNames, ANameInAnotherCaseIsTheCardsEntryAndNoFileIsLostToIt) {
  using Holds = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    Holds before;
    std::string command;
    bool succeeds;
    Holds after;
  };
  const Case cases[] = {
      {"touch beside a file leaves it whole", {{"A", "data"}}, "touch a && test \"$(cat A)\" = data", true,
       {{"A", "data"}}},
      {"a redirection rewrites the file under its own name", {{"A", "data"}}, "echo y > a", true, {{"A", "y\n"}}},
      {"noclobber refuses to write over a file", {{"B", "keep"}}, "set -o noclobber; echo y > b", false,
       {{"B", "keep"}}},
      {"O_EXCL refuses a file of the name", {{"track.wav", "song"}},
       "dd if=/dev/null of=TRACK.WAV conv=excl status=none", false, {{"track.wav", "song"}}},
      {"mkdir beside a directory says it exists", {{"A/", ""}, {"A/x.txt", "x"}}, "mkdir a", false,
       {{"A", "<dir>"}}},
      {"ls and mkdir -p go through it", {{"A/", ""}, {"A/x.txt", "x"}},
       "test \"$(ls a)\" = x.txt && mkdir -p a/b/c && test -d A/b/c", true, {{"A", "<dir>"}}},
      {"a change of case renames", {{"casey", "c"}}, "mv casey CASEY && test \"$(ls)\" = CASEY", true,
       {{"CASEY", "c"}}},
      {"a rename replaces another file of the name", {{"x", "xx"}, {"Y", "yy"}}, "mv x y", true, {{"y", "xx"}}},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const std::string at = "c" + std::to_string(k);
    ASSERT_TRUE(vol->mkdir(at));
    for (const auto& [name, bytes] : cases[k].before)
      if (name.ends_with("/"))
        ASSERT_TRUE(vol->mkdir(at + "/" + name.substr(0, name.size() - 1)));
      else
        card_file(at + "/" + name, bytes);
  }
  mount();
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Outcome r = in_folder("cd c" + std::to_string(k) + " && " + cases[k].command);
    EXPECT_EQ(r.code == 0, cases[k].succeeds) << cases[k].what << ": " << r.output;
  }
  unmount();
  for (std::size_t k = 0; k < std::size(cases); ++k)
    EXPECT_EQ(card_holds("c" + std::to_string(k)), cases[k].after) << cases[k].what;
  EXPECT_EQ(card_holds("c5/A"), (Holds{{"b", "<dir>"}, {"x.txt", "x"}}));
  const Outcome fsck = vol->fsck();
  EXPECT_TRUE(ToolVolume::clean(fsck)) << fsck.output;
}

// mtools, as Windows, keeps a lower-case 8.3 name as capitals with the case flags of byte 12.
TEST_F(FolderNames, LowerCase83NamesShowInTheirCaseAndRsyncFindsThemTheSame) {
  const std::string src = dir + "src/";
  fs::create_directories(src + "music");
  make_pc_file(src + "readme.txt", 700, 1);
  make_pc_file(src + "music/song.wav", 3000, 2);
  make_pc_file(src + "music/Mixed.Wav", 10, 3);
  ASSERT_EQ(vol->sh("mcopy -s -m " + q(src + "music") + " " + q(src + "readme.txt") + " " + vol->on("")).code, 0);
  mount();
  EXPECT_EQ(in_folder("ls").output, "music\nreadme.txt\n");
  EXPECT_EQ(in_folder("ls music").output, "Mixed.Wav\nsong.wav\n");
  const Outcome same = run("diff -r " + q(src) + " " + q(mnt));
  EXPECT_EQ(same.code, 0) << same.output;
  const Outcome again = run("rsync -a --modify-window=1 --stats " + q(src) + " " + q(mnt + "/"));
  ASSERT_EQ(again.code, 0) << again.output;
  EXPECT_NE(again.output.find("Number of regular files transferred: 0"), std::string::npos) << again.output;
}

}  // namespace
}  // namespace vem::test
