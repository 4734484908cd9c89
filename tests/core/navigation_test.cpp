// Moving around a volume on the emulator with clicks on the recorder list, and directories whose
// chains are damaged.

#include <gtest/gtest.h>

#include <cstdio>

#include "support/emu_session.h"

namespace vem::test {
namespace {

// Builds a card image whose FAT volume holds nested, looping, overlong and out-of-range
// directories, then checks what moving through it shows on the form and leaves in the state. SetUp
// writes the image before start() opens it, has ident(0) mount the volume, and keeps the root's
// list in root_items. The tests go on from that root through click(), enter() or
// Navigation::enter(), and compare list, texts and st() with what was written. A refused entry, or
// a way back to the root, must give root_items again.
const std::string kParent = "..      .   ";
// One character more than the 64 that are kept of a directory name, so that the cut shows.
const std::string kLongDir(65, 'D');

class NavigationTest : public EmuSessionTest {
 protected:
  void SetUp() override {
    EmuSessionTest::SetUp();
    FatImage img(path("card.img"), 60000);
    img.add(0, {.lba = 63, .sectors = 50000});
    // Outlives the local img: the selection test asks this copy for the sector at which cluster 41
    // starts.
    image = std::make_unique<FatImage>(img);
    img.root_entries(entries([](DirWriter& w) {
      w.named("Music", "MUSIC      ", 0x10, 10, 0);
      w.put(short_entry("A          ", 0x10, 20));
      // 0x30 is the directory bit 0x10 together with the archive bit 0x20.
      w.put(short_entry("ARCHDIR    ", 0x30, 30));
      w.named("one.wav", "ONE     WAV", 0x20, 40, 1000);
      w.named("two.wav", "TWO     WAV", 0x20, 41, 2048);
      // The size stands only in the entry: the file gets a single cluster below, which is enough
      // because no test here reads file data.
      w.named("three.wav", "THREE   WAV", 0x20, 43, 1300000);
      w.named(kLongDir, "DDDDDD~1   ", 0x10, 50, 0);
      w.put(short_entry("LOOP       ", 0x10, 60)).put(short_entry("OUTSIDE    ", 0x10, 62));
      w.put(short_entry("LONG       ", 0x10, 100)).put(short_entry("BADCLUS    ", 0x10, 0xFFF0));
    }));
    // Ends the chain at c and writes the two entries a FAT subdirectory begins with; parent 0 in
    // ".." means the root. Because chain({c}) puts an end mark on c, links for longer or damaged
    // chains have to be set after this call.
    auto subdir = [&](std::uint32_t c, std::uint16_t parent, const std::function<void(DirWriter&)>& more) {
      img.chain({c});
      img.cluster_entries(c, entries([&](DirWriter& w) {
                            w.put(short_entry(".          ", 0x10, static_cast<std::uint16_t>(c)))
                                .put(short_entry("..         ", 0x10, parent));
                            more(w);
                          }));
    };
    subdir(10, 0, [](DirWriter& w) { w.named("song.mp3", "SONG    MP3", 0x20, 11, 7); });
    subdir(20, 0, [](DirWriter& w) { w.put(short_entry("B          ", 0x10, 21)); });
    subdir(21, 20, [](DirWriter& w) { w.put(short_entry("C          ", 0x10, 22)); });
    subdir(22, 21, [](DirWriter&) {});
    subdir(30, 0, [](DirWriter&) {});
    subdir(50, 0, [](DirWriter&) {});
    for (std::uint32_t c : {11u, 40u, 43u}) img.chain({c});
    img.chain({41, 42});
    // Deleted entries fill clusters that a chain goes on after, so that no end mark stops the
    // pass early.
    Entry gone = short_entry("GONE    TXT");
    // 0xE5 as the first name byte marks a deleted entry, which is passed over, whereas a zero byte
    // there would end the directory.
    gone[0] = 0xE5;
    // LOOP: 60 -> 61 -> 60. OUTSIDE: 62 -> past the volume's last cluster.
    subdir(60, 0, [&](DirWriter& w) {
      // With ".", ".." and IN60 before them, 61 deleted entries make up the 64 that a cluster of 4
      // sectors holds.
      w.put(short_entry("IN60    TXT", 0x20, 0, 1));
      for (int i = 3; i < 64; ++i) w.put(gone);
    });
    img.cluster_entries(61, entries([](DirWriter& w) { w.put(short_entry("IN61    TXT", 0x20, 0, 1)); }));
    // Replaces the end mark that subdir(60) has just set.
    img.set_fat(60, 61);
    img.set_fat(61, 60);
    subdir(62, 0, [](DirWriter& w) { w.put(short_entry("IN62    TXT", 0x20, 0, 1)); });
    img.set_fat(62, static_cast<std::uint16_t>(img.clusters() + 10));
    // LONG: a chain of 70 clusters; Dir_buf takes 64 of 4 sectors.
    std::vector<std::uint32_t> chain;
    for (std::uint32_t c = 100; c < 170; ++c) chain.push_back(c);
    img.chain(chain);
    subdir(100, 0, [&](DirWriter& w) {
      for (int i = 2; i < 64; ++i) w.put(gone);
    });
    // subdir(100) has cut the chain after its first cluster, so the links are written once more.
    img.chain(chain);
    // Clusters 101 to 162 are the 2nd to 63rd of the chain. That puts LAST64 in the 64th, the last
    // one that fits, and BEYOND in the 65th, which must not be listed.
    for (std::uint32_t c = 101; c < 163; ++c) img.cluster_entries(c, std::vector<Entry>(64, gone));
    img.cluster_entries(163, entries([](DirWriter& w) { w.put(short_entry("LAST64  TXT", 0x20, 0, 1)); }));
    img.cluster_entries(164, entries([](DirWriter& w) { w.put(short_entry("BEYOND  TXT", 0x20, 0, 1)); }));
    start(img.path());
    ident(0);
    ASSERT_EQ(st().vol.Vol_mounted, 1);
    // Taken while nothing is selected or entered yet, as the reference for each return to the
    // root.
    root_items = items();
  }
  std::unique_ptr<FatImage> image;
  std::vector<std::string> root_items;
};

TEST_F(NavigationTest, TwoClicksEnterADirectoryAndItsParentItemLeadsBack) {
  enter("Music");
  EXPECT_EQ(form().text("Edit12"), "Music");
  EXPECT_EQ(items(), (std::vector<std::string>{"..      .    / <D>", "song.mp3 /   7"}));
  EXPECT_EQ(st().dir.In_subdir, 1);
  // Clusters are kept counted from 2, the first data cluster: 10 is stored as 8.
  EXPECT_EQ(st().dir.Clus_list[0], 8u);
  EXPECT_EQ(form().text("Label3"), "2");  // a long-name entry and its short entry
  enter(kParent);
  EXPECT_EQ(form().text("Edit12"), " R O O T ");
  EXPECT_EQ(st().dir.In_subdir, 0);
  EXPECT_EQ(items(), root_items);
}

// Entering by the listed name, without clicks: the same directory and names as two clicks give,
// the selection untouched; a file, a name not listed or an unreadable directory is not entered.
TEST_F(NavigationTest, EnterByNameIsWhatTwoClicksDoWithoutTheList) {
  Navigation& nav = session->navigation();
  EXPECT_TRUE(nav.enter("Music"));
  EXPECT_EQ(items(), (std::vector<std::string>{"..      .    / <D>", "song.mp3 /   7"}));
  EXPECT_EQ(form().text("Edit12"), "Music");
  EXPECT_EQ(st().dir.In_subdir, 1);
  // Two clicks would have worked through the list's selection; entry by name must leave it alone.
  for (int i = 0; i < form().item_count("ListBox1"); ++i) EXPECT_FALSE(form().selected("ListBox1", i));
  EXPECT_FALSE(nav.enter("song.mp3"));
  EXPECT_FALSE(nav.enter("nothing here"));
  EXPECT_EQ(st().dir.In_subdir, 1);
  EXPECT_TRUE(nav.enter(kParent));
  EXPECT_EQ(items(), root_items);
  EXPECT_EQ(form().text("Edit12"), " R O O T ");
  EXPECT_FALSE(nav.enter("BADCLUS .   "));  // its first cluster lies off the volume
  EXPECT_EQ(st().dir.In_subdir, 0);
  EXPECT_EQ(items(), root_items);
}

TEST_F(NavigationTest, OneLevelOfPathIsRemembered) {
  std::vector<std::string> shown;
  for (const std::string& name : {std::string("A"), std::string("B"), std::string("C"), kParent, kParent, kParent}) {
    // A one-letter name is padded to the form in which the list shows a short name; kParent
    // already has it.
    const std::string item = name.size() == 1 ? name + "       .   " : name;
    enter(item);
    shown.push_back(form().text("Edit12"));
  }
  // Going up from C names B correctly. Going up from B leads to A's directory, but the text still
  // says B, since only one name is remembered. The third step reaches the root, which has a fixed
  // text.
  EXPECT_EQ(shown, (std::vector<std::string>{"A       .   ", "B       .   ", "C       .   ", "B       .   ",
                                             "B       .   ", " R O O T "}));
}

TEST_F(NavigationTest, FileClicksCountDownTheArmedDirectoryClick) {
  struct Case {
    std::vector<std::string> clicks;
    bool entered;
  };
  const std::string music = "Music", a = "A       .   ", one = "one.wav", two = "two.wav";
  // The first directory click arms, and the next directory click enters, even when it is on
  // another directory. One file click in between leaves the arming in force; two use it up, so the
  // last click on Music in the second case only arms again.
  for (const Case& c : {Case{{music, one, music}, true}, Case{{music, one, two, music}, false}, Case{{music, a}, true},
                        Case{{a, music}, true}}) {
    for (const std::string& name : c.clicks) click(name);
    EXPECT_EQ(st().dir.In_subdir, c.entered ? 1 : 0) << c.clicks.size();
    if (c.entered) {
      EXPECT_EQ(form().text("Edit12"), c.clicks.back());
      enter(kParent);
    }
    // The second case ends with a click still armed, which would let the next case enter on its
    // first click.
    st().nav.Dir_click = 0;
  }
}

TEST_F(NavigationTest, ADirectoryWithMoreAttributeBitsIsAFile) {
  // Directories with attribute 0x10 alone are entered by the same two clicks; here the added 0x20
  // prevents it.
  enter("ARCHDIR .   ");
  EXPECT_EQ(st().dir.In_subdir, 0);
  EXPECT_EQ(items(), root_items);
}

TEST_F(NavigationTest, SelectionCountAndSizeAndTheFocusedIndex) {
  click("one.wav");
  add_click("two.wav");
  add_click("three.wav");
  // Each size is cut to whole kB before adding: 0 + 2 + 1269 = 1271. The sum of the bytes,
  // 1,303,048, would give 1272.
  EXPECT_EQ(form().text("Label14"), "3/ 1271 kB");
  EXPECT_EQ(form().text("Label12"), "three.wav / 1M3");
  // The sector fields show where the first cluster of the last selected file in list order
  // (two.wav, after three.wav) lies.
  const std::uint32_t lba = image->cluster_lba(41);
  // Room for two hex digits and the closing zero; the masks below keep each value to one byte.
  char b[3];
  std::snprintf(b, sizeof b, "%02X", lba & 0xFF);
  EXPECT_EQ(form().text("Label6"), b);
  std::snprintf(b, sizeof b, "%02X", (lba >> 8) & 0xFF);
  EXPECT_EQ(form().text("Label7"), b);
  // No focused item is index -1, which appears as 65535 in an unsigned 16-bit number.
  form().set_item_index("ListBox1", -1);
  session->dispatch("ListBox1Click");
  EXPECT_EQ(form().text("Label11"), "65535");
}

TEST_F(NavigationTest, ALongDirectoryNameIsCutToWhatTheNamesHold) {
  enter(kLongDir);
  EXPECT_EQ(st().dir.In_subdir, 1);
  EXPECT_EQ(form().text("Edit12"), std::string(64, 'D'));
  EXPECT_EQ(st().nav.Cur_dir.str(), std::string(64, 'D'));
}

TEST_F(NavigationTest, DamagedChainsAreCutAndSaidSo) {
  struct Case {
    std::string dir;
    std::vector<std::string> items;
    std::uint32_t dir_count;
    const char* status;
  };
  // Dir_count grows by whole clusters of 64 entries: LOOP stops on coming back to 60 after two
  // clusters (128), OUTSIDE after its only valid one (64), and LONG at the full buffer, 64 * 64 =
  // 4096. In each case the directory is still entered, with the entries read so far listed.
  for (const Case& c :
       {Case{"LOOP    .   ",
             {"..      .    / <D>", "IN60    .TXT /   1", "IN61    .TXT /   1"},
             128,
             "Bledny lancuch katalogu !"},
        Case{"OUTSIDE .   ", {"..      .    / <D>", "IN62    .TXT /   1"}, 64, "Bledny lancuch katalogu !"},
        Case{"LONG    .   ", {"..      .    / <D>", "LAST64  .TXT /   1"}, 4096, "Katalog obciety !"}}) {
    enter(c.dir);
    EXPECT_EQ(items(), c.items) << c.dir;
    EXPECT_EQ(st().dir.Dir_count, c.dir_count) << c.dir;
    EXPECT_EQ(form().text("Label1"), c.status) << c.dir;
    EXPECT_EQ(st().dir.In_subdir, 1);
    enter(kParent);
  }
}

TEST_F(NavigationTest, AFirstClusterOffTheVolumeIsNotEntered) {
  enter("BADCLUS .   ");
  // Unlike a chain that breaks later on, a bad first cluster leaves nothing to show, so the root
  // stays with its list.
  EXPECT_EQ(form().text("Label1"), "Bledny klaster katalogu !");
  EXPECT_EQ(st().dir.In_subdir, 0);
  EXPECT_EQ(items(), root_items);
}

}  // namespace
}  // namespace vem::test
