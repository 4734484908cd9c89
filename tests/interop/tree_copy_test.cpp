// Whole trees in the window: ">" on directory items of volumes filled by mcopy -s asks once and
// copies every level into PC folders; ABORT, loops and trees deeper than the walk goes are
// stopped safely; the read-back finds a byte the card changed and a PC file changed on disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/bytes.h"
#include "base/cp1250.h"
#include "exchange/tree_copy.h"
#include "support/dir_entries.h"
#include "support/fat_image.h"
#include "support/mtools.h"
#include "support/pc_tree.h"
#include "support/tools.h"
#include "support/volume_session.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

// Several levels, long and Polish names, an empty folder; every subdirectory fits one cluster.
PcTree sample_tree() {
  return {{"Nagrania 2024", kFolder},
          {"Nagrania 2024/Piosenka o bardzo długiej nazwie, naprawdę długiej.wav", make_pc_file("/dev/null", 40000, 1)},
          {"Nagrania 2024/README.TXT", "x"},
          {"Nagrania 2024/Zażółć gęślą jaźń", kFolder},
          {"Nagrania 2024/Zażółć gęślą jaźń/Ćma nocna.pcm", make_pc_file("/dev/null", 5000, 2)},
          {"Nagrania 2024/Zażółć gęślą jaźń/Głęboko", kFolder},
          {"Nagrania 2024/Zażółć gęślą jaźń/Głęboko/Najgłębszy katalog z długą nazwą", kFolder},
          {"Nagrania 2024/Zażółć gęślą jaźń/Głęboko/Najgłębszy katalog z długą nazwą/Dno studni.txt",
           make_pc_file("/dev/null", 700, 3)},
          {"Inne", kFolder},
          {"Inne/A.TXT", make_pc_file("/dev/null", 2048, 4)},
          {"Pusty", kFolder}};
}

class TreeCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    pc = dir + "pc/";
    fs::create_directories(pc);
    std::ofstream(pc + "marker.txt") << "x";
  }
  // A volume holding `tree`, put there by mcopy -s.
  void make(const PcTree& tree) {
    image = std::make_unique<ToolVolume>(dir + "card.img", 40000, 4);
    make_pc_tree(dir + "src", tree);
    const Outcome r = image->sh("cd " + q(dir + "src") + " && mcopy -s * " + image->on(""));
    ASSERT_EQ(r.code, 0) << r.output;
  }
  void start(emu::Faults faults = {}) {
    vs = std::make_unique<VolumeSession>(image ? image->image() : dir + "card.img", faults);
    ASSERT_TRUE(vs->mount());
    vs->open_pc_files({pc + "marker.txt"});
  }
  TreeCopy& tree() { return vs->s().tree_copy(); }
  bool noted(const std::string& part) {
    for (const Reason& n : tree().report().notes)
      if (to_utf8(n.text()).find(part) != std::string::npos) return true;
    return false;
  }
  PcTree copied() {
    PcTree t = pc_tree(pc);
    t.erase("marker.txt");
    return t;
  }

  std::string dir, pc;
  std::unique_ptr<ToolVolume> image;
  std::unique_ptr<VolumeSession> vs;
};

TEST_F(TreeCopyTest, GreaterThanOnDirectoryItemsAsksOnceThenCopiesEveryLevel) {
  const PcTree want = sample_tree();
  make(want);
  start();
  vs->select_rec({"Nagrania 2024", "Inne", "Pusty"});

  vs->ui.yes_no = {false};
  vs->copy_to_pc();
  ASSERT_EQ(vs->ui.questions.size(), 1u);
  EXPECT_EQ(to_utf8(vs->ui.questions[0].text), "5 zbiorów, 46 kB - KOPIOWAĆ ?");
  EXPECT_EQ(vs->ui.questions[0].title, "Copy tree");
  EXPECT_TRUE(copied().empty());

  vs->ui.yes_no = {true};  // the selection is still there
  vs->copy_to_pc();
  EXPECT_EQ(vs->ui.questions.size(), 2u);
  EXPECT_TRUE(same_tree(copied(), want));
  const TreeReport& r = tree().report();
  EXPECT_EQ(r.copied, 5);
  EXPECT_EQ(r.failed, 0);
  EXPECT_EQ(r.dirs_made, 6);
  EXPECT_EQ(r.bytes, 40000u + 1 + 5000 + 700 + 2048);
  // Back where it started: the root listed, the PC folder and its list as they were.
  EXPECT_EQ(vs->st().dir.In_subdir, 0);
  EXPECT_EQ(vs->st().pc.Pc_dir, pc);
  EXPECT_EQ(vs->pc_items(), std::vector<std::string>{"marker.txt"});
  EXPECT_TRUE(vs->form().selected("ListBox1", vs->rec_item("Inne")));
}

TEST_F(TreeCopyTest, ALinkInThePcFolderIsNeverFollowedAndWithoutAPcFolderNothingIsAsked) {
  make(sample_tree());
  const std::string elsewhere = dir + "elsewhere/";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, pc + "Inne");
  start();
  vs->select_rec({"Inne", "Pusty"});
  vs->ui.yes_no = {true};
  vs->copy_to_pc();
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_TRUE(noted("Inne: nie mozna zrobic folderu PC"));
  EXPECT_TRUE(fs::is_directory(pc + "Pusty"));
  EXPECT_EQ(tree().report().failed, 1);

  vs = std::make_unique<VolumeSession>(image->image());  // no Open Files: no PC folder
  ASSERT_TRUE(vs->mount());
  vs->select_rec({"Pusty"});
  vs->copy_to_pc();
  EXPECT_TRUE(vs->ui.questions.empty());
  EXPECT_EQ(vs->ui.messages, std::vector<std::string>{"Brak folderu PC (Open Files) !"});
}

TEST_F(TreeCopyTest, FromASubdirectoryTheListAndItsNamesAreAsTheyWereAfterwards) {
  make(sample_tree());
  start();
  ASSERT_TRUE(vs->enter("Nagrania 2024"));
  const std::uint32_t shown = vs->st().dir.Clus_list[0];
  const std::string edit12 = vs->form().text("Edit12"), cur_path = vs->st().nav.Cur_path.str();
  vs->select_rec({"Zażółć gęślą jaźń"});
  vs->ui.yes_no = {true};
  vs->copy_to_pc();
  EXPECT_EQ(tree().report().copied, 2);
  EXPECT_TRUE(fs::exists(pc + "Zażółć gęślą jaźń/Głęboko/Najgłębszy katalog z długą nazwą/Dno studni.txt"));
  EXPECT_EQ(vs->st().dir.In_subdir, 1);
  EXPECT_EQ(vs->st().dir.Clus_list[0], shown);
  EXPECT_EQ(vs->form().text("Edit12"), edit12);
  EXPECT_EQ(vs->st().nav.Cur_path.str(), cur_path);
}

TEST_F(TreeCopyTest, AFailedReadWhileLookingAtTheTreeCopiesNothingAndAsksNothing) {
  make(sample_tree());
  start();
  const std::uint32_t before_walk = vs->recorder().sector_requests();
  emu::Faults faults;
  faults.not_ready_at = before_walk + 2;  // the second directory the walk reads
  start(faults);
  vs->select_rec({"Nagrania 2024", "Inne"});
  vs->copy_to_pc();
  EXPECT_TRUE(vs->ui.questions.empty());
  EXPECT_EQ(vs->ui.messages.size(), 1u);  // the drive-changed message, once
  EXPECT_TRUE(tree().report().stopped);
  EXPECT_TRUE(copied().empty());
}

TEST_F(TreeCopyTest, AbortStopsTheTreeBetweenFilesAndTheListIsBackWhereItStarted) {
  make(sample_tree());
  start();
  vs->ui.on_process_messages = [&] {
    if (fs::exists(pc + "Inne/A.TXT")) vs->s().dispatch("Button20Click");
  };
  vs->select_rec({"Inne", "Nagrania 2024"});
  vs->ui.yes_no = {true};
  vs->copy_to_pc();
  EXPECT_TRUE(tree().report().stopped);
  EXPECT_EQ(tree().report().copied, 1);
  EXPECT_FALSE(fs::exists(pc + "Nagrania 2024/README.TXT"));
  EXPECT_EQ(vs->st().dir.In_subdir, 0);
}

// A selection of a directory beside files of the directory shown: the files with data are
// copied with the tree, an empty one is counted and gets no PC file, as ">" leaves it.
TEST_F(TreeCopyTest, FilesSelectedBesideADirectoryAreCopiedWithIt) {
  PcTree want = {{"Inne", kFolder}, {"Inne/A.TXT", make_pc_file("/dev/null", 2048, 4)}};
  want["Obok.wav"] = make_pc_file("/dev/null", 3000, 5);
  want["PUSTY.TXT"] = "";
  make(want);
  start();
  vs->select_rec({"Inne", "Obok.wav", "PUSTY.TXT"});
  vs->ui.yes_no = {true};
  vs->copy_to_pc();
  want.erase("PUSTY.TXT");
  EXPECT_TRUE(same_tree(copied(), want));
  EXPECT_EQ(tree().report().copied, 2);
  EXPECT_EQ(tree().report().empty, 1);
}

TEST_F(TreeCopyTest, PuttingTreesStopsAtAbortBetweenFoldersAndNamesCutNames) {
  image = std::make_unique<ToolVolume>(dir + "card.img", 40000, 4);
  const std::string long_name(70, 'n');
  make_pc_tree(dir + "src", {{"Inne/A.TXT", "a"}, {"Inne/" + long_name + "/B.TXT", "b"}, {"Później/C.TXT", "c"}});
  start();
  int pumps = 0;
  // Pumps: before Inne, at its file, before its subfolder, at that file, before Później.
  vs->ui.on_process_messages = [&] {
    if (++pumps == 5) vs->s().dispatch("Button20Click");
  };
  tree().put_trees({dir + "src/Inne", dir + "src/Później"});
  const TreeReport& r = tree().report();
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.copied, 2);
  EXPECT_EQ(r.dirs_made, 2);
  EXPECT_EQ(image->get("Inne/A.TXT"), "a");
  EXPECT_EQ(image->get("Inne/" + long_name.substr(0, 64) + "/B.TXT"), "b");
  EXPECT_TRUE(noted("Nazwa skrocona: " + long_name.substr(0, 64)));
  EXPECT_NE(image->mdir("Później").code, 0);
  EXPECT_EQ(vs->st().dir.In_subdir, 0);
  EXPECT_TRUE(ToolVolume::clean(image->fsck())) << image->fsck().output;
}

TEST_F(TreeCopyTest, ATreeDeeperThanTheWalkGoesIsCopiedToItsLimitAndTheRestNamed) {
  image = std::make_unique<ToolVolume>(dir + "card.img", 40000, 4);
  std::string path;
  for (int level = 1; level <= kMaxTreeDepth + 2; ++level) {
    path += (level > 1 ? "/" : "") + std::string("Poziom");
    ASSERT_TRUE(image->mkdir(path)) << level;
  }
  ASSERT_TRUE(image->put(path + "/dno.bin", 100));
  start();
  vs->select_rec({"Poziom"});
  vs->ui.yes_no = {true};
  vs->copy_to_pc();
  std::string deepest = pc;
  int levels = 0;
  while (fs::is_directory(deepest + "Poziom")) {
    deepest += "Poziom/";
    ++levels;
  }
  EXPECT_EQ(levels, kMaxTreeDepth);
  EXPECT_EQ(tree().report().failed, 1);
  EXPECT_TRUE(noted("za gleboko"));
  EXPECT_EQ(vs->st().dir.In_subdir, 0);
}

TEST_F(TreeCopyTest, ADirectoryThatLeadsBackToItsAncestorIsNotEnteredAgain) {
  FatImage img(dir + "card.img", 40000);
  img.add(0, {.lba = 63, .sectors = 30000});
  img.root_entries(entries([](DirWriter& w) { w.named("Album", "ALBUM      ", 0x10, 10, 0); }));
  img.chain({10});
  img.chain({11});
  img.chain({12});
  img.cluster_entries(10, entries([](DirWriter& w) {
                        w.put(short_entry(".          ", 0x10, 10)).put(short_entry("..         ", 0x10, 0));
                        w.named("Strona A", "STRONA~1   ", 0x10, 11, 0);
                      }));
  img.cluster_entries(11, entries([](DirWriter& w) {
                        w.put(short_entry(".          ", 0x10, 11)).put(short_entry("..         ", 0x10, 10));
                        w.put(short_entry("PETLA      ", 0x10, 10));  // back to Album
                        w.named("utwór.wav", "UTWR    WAV", 0x20, 12, 300);
                      }));
  img.write(img.cluster_lba(12), std::vector<std::uint8_t>(512, 0x5A));
  start();
  vs->select_rec({"Album"});
  vs->ui.yes_no = {true};
  vs->copy_to_pc();
  EXPECT_TRUE(same_bytes(slurp(pc + "Album/Strona A/utwór.wav"), std::string(300, '\x5A')));
  EXPECT_FALSE(fs::exists(pc + "Album/Strona A/PETLA"));
  EXPECT_TRUE(noted("Album/Strona A/PETLA: katalog juz odwiedzony"));
  EXPECT_EQ(tree().report().failed, 1);
  EXPECT_EQ(vs->st().dir.In_subdir, 0);
}

TEST_F(TreeCopyTest, ADriveFaultOnTheWayBackIsNeverToldAsABadParent) {
  make_pc_tree(dir + "src", {{"Inne/A.TXT", "a"}, {"Inne/Sub/B.TXT", "b"}, {"Inne/Sub/Deeper/C.TXT", "c"}});
  // The drive not ready at each sector request in turn, until the copy no longer meets it.
  bool finished = false, told = false;
  for (std::uint32_t k = 1; k < 400 && !finished; ++k) {
    image = std::make_unique<ToolVolume>(dir + "card.img", 40000, 4);
    emu::Faults faults;
    faults.not_ready_at = k;
    vs = std::make_unique<VolumeSession>(image->image(), faults);
    if (!vs->mount()) continue;
    tree().put_trees({dir + "src/Inne"});
    const TreeReport& r = tree().report();
    finished = r.failed == 0 && !r.stopped;
    // The card is sound: no fault of the link or the drive makes its ".." bad.
    EXPECT_FALSE(noted("bledny katalog")) << "with the fault at request " << k;
    told = told || noted("droga powrotna przerwana: naped nie gotowy");
  }
  EXPECT_TRUE(finished);
  EXPECT_TRUE(told) << "no stop on the way back said the drive was not ready";
}

TEST_F(TreeCopyTest, ReadingBackAfterLessThanFindsTheByteTheCardChanged) {
  // A sector of the card's volume as the image holds it, past the program.
  auto sector = [&](std::uint32_t lba) {
    std::ifstream in(image->image(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(ToolVolume::kPartStart + lba) * 512);
    std::string out(512, '\0');
    in.read(out.data(), 512);
    return out;
  };
  image = std::make_unique<ToolVolume>(dir + "card.img", 40000, 4);
  const std::string boot = sector(0);
  const std::uint32_t reserved = ld16(reinterpret_cast<const std::uint8_t*>(boot.data()) + 14);
  const std::uint32_t fat_secs = ld16(reinterpret_cast<const std::uint8_t*>(boot.data()) + 22);
  enum class Hit { nothing, data, fat1, fat2, root };
  struct Case {
    std::uint32_t corrupt_at;  // the sector written, counted from the first
    Hit hit;
    std::string note;  // its beginning
  };
  // The writes: the data (sectors 1..6, one cluster is four, the last written up to the sector of
  // the file's end), FAT 1's sector, FAT 2 whole (what it held was never read), the root's sector.
  const std::vector<Case> cases = {{0, Hit::nothing, ""},
                                   {1, Hit::data, "song.wav - blad weryfikacji od bajtu 100"},
                                   {3, Hit::data, "song.wav - blad weryfikacji od bajtu 1124"},
                                   {6, Hit::data, "song.wav - blad weryfikacji od bajtu 2660"},
                                   {7, Hit::fat1, "song.wav - blad weryfikacji: FAT 1 sector 0"},
                                   {8, Hit::fat2, "song.wav - blad weryfikacji: FAT 2 sector 0"},
                                   {8 + fat_secs, Hit::root, "song.wav - blad weryfikacji: directory sector (LBA "}};
  const std::string song = make_pc_file(dir + "song.wav", 3000, 7);
  for (const Case& c : cases) {
    image = std::make_unique<ToolVolume>(dir + "card.img", 40000, 4);
    emu::Faults faults;
    faults.corrupt_at = c.corrupt_at;
    start(faults);
    tree().set_verify(true);
    vs->open_pc_files({dir + "song.wav"});
    vs->select_pc();
    vs->copy_to_rec();
    const CopyReport& r = vs->s().copy_to_rec().report();
    const bool equal = c.hit == Hit::nothing;
    EXPECT_EQ(r.verified, equal ? 1 : 0) << c.corrupt_at;
    EXPECT_EQ(r.copied, equal ? 1 : 0) << c.corrupt_at;
    EXPECT_EQ(r.failed, equal ? 0 : 1) << c.corrupt_at;
    if (!equal) {
      ASSERT_EQ(r.notes.size(), 1u) << c.corrupt_at;
      EXPECT_EQ(r.notes[0].text().substr(0, c.note.size()), c.note);
    }
    // The card really holds what the check said: the bytes changed, or the two FATs, written
    // from one table, differ, or the root holds bytes in the free slots behind the file's two.
    vs.reset();
    EXPECT_EQ(image->get("song.wav") == song, c.hit != Hit::data) << c.corrupt_at;
    EXPECT_EQ(sector(reserved) != sector(reserved + fat_secs), c.hit == Hit::fat1 || c.hit == Hit::fat2)
        << c.corrupt_at;
    const std::string root = sector(reserved + 2 * fat_secs);
    EXPECT_EQ(root.find_first_not_of('\0', 64) != std::string::npos, c.hit == Hit::root) << c.corrupt_at;
  }
}

TEST_F(TreeCopyTest, ReadingBackAfterGreaterThanFindsAPcFileChangedOnTheDisk) {
  image = std::make_unique<ToolVolume>(dir + "card.img", 40000, 4);
  const std::string a = make_pc_file(dir + "Alfa.bin", 5000, 1);
  make_pc_file(dir + "Beta.bin", 3000, 2);
  ASSERT_TRUE(image->put_file(dir + "Alfa.bin", "Alfa.bin"));
  ASSERT_TRUE(image->put_file(dir + "Beta.bin", "Beta.bin"));
  start();
  tree().set_verify(true);
  // Between the two files a byte of the first one changes on the PC (a failing PC disk).
  vs->ui.on_process_messages = [&] {
    if (!fs::exists(pc + "Alfa.bin") || fs::exists(pc + "Beta.bin")) return;
    std::fstream f(pc + "Alfa.bin", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4321);
    f.put(static_cast<char>(a[4321] ^ 1));
  };
  vs->select_rec({"Alfa.bin", "Beta.bin"});
  vs->copy_to_pc();
  const CopyReport& r = vs->s().copy_to_pc().report();
  EXPECT_EQ(r.copied, 1);
  EXPECT_EQ(r.verified, 1);
  EXPECT_EQ(r.failed, 1);
  ASSERT_FALSE(r.notes.empty());
  EXPECT_EQ(r.notes.back().text(), "Alfa.bin - blad weryfikacji od bajtu 4321");
}

}  // namespace
}  // namespace vem::test
