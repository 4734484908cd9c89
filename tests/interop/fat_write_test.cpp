// Directories made and entries deleted by the program on volumes made by mkfs.fat and mtools,
// judged by fsck.fat -n, mdir and the bytes on the image.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/bytes.h"
#include "base/cp1250.h"
#include "fat/make_dir.h"
#include "fat/volume.h"
#include "support/emu_session.h"
#include "support/mtools.h"

namespace vem::test {
namespace {

// Drives directory creation and deletion through the emulated form, then checks the result from
// outside the program. Tests build a volume in vol, prepare it with mtools commands, mount its
// image in the session and press buttons through md and del. Results are read from three places:
// the form's list, the tools' view of the image and raw sectors of the image file. The volume has
// to exist before any tool command or mount. FatDeleteTest extends the fixture with a prepared set
// of files and directories.
class FatWriteTest : public EmuSessionTest {
 protected:
  void make_volume(int spc = 0) { vol = std::make_unique<ToolVolume>(path("card.img"), 81920, spc); }
  void tool(const std::string& command) {
    // A failed ASSERT here returns from this helper only, so the calling test carries on after the
    // reported failure.
    const Outcome r = vol->sh(command);
    ASSERT_EQ(r.code, 0) << command << "\n" << r.output;
  }
  void mount() {
    start(vol->image());
    ident(0);
    ASSERT_EQ(st().vol.Vol_mounted, 1);
  }
  void md(const std::string& utf8) {
    form().set_text("Edit12", from_utf8(utf8));
    session->dispatch("Button11Click");
  }
  // Selects the items of these names (and no other) and presses DEL.
  void del(const std::vector<std::string>& names) {
    // Earlier selections are dropped first, so DEL acts on exactly the names given.
    for (int i = 0; i < form().item_count("ListBox1"); ++i) form().set_selected("ListBox1", i, false);
    for (const std::string& n : names) {
      const int i = find_item(from_utf8(n));
      // A name missing from the list returns before the button is pressed, so nothing is deleted.
      ASSERT_GE(i, 0) << n;
      form().set_selected("ListBox1", i, true);
    }
    session->dispatch("Button10Click");
  }
  // The volume is clean for fsck.fat and lists as mdir sees it.
  void judge(const std::string& dir = "") {
    const Outcome f = vol->fsck();
    EXPECT_TRUE(ToolVolume::clean(f)) << f.output;
    // items() is the list now shown; dir only tells mdir where to look. A test must enter the
    // directory first, as with "Outer".
    EXPECT_EQ(items(), vol->expected_items(dir)) << dir;
  }
  // Opens the image file anew on each call, so the bytes come from the image and not from the
  // session's own state.
  std::vector<std::uint8_t> sectors(std::uint32_t lba, std::uint32_t n) {
    std::ifstream f(vol->image(), std::ios::binary);
    std::vector<std::uint8_t> b(std::size_t{n} * 512);
    f.seekg(static_cast<std::streamoff>(lba) * 512);
    f.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return b;
  }
  // A 512-byte sector holds 16 entries of 32 bytes: entry 20 is in the second root sector at byte
  // 128.
  std::vector<std::uint8_t> root_entry(std::uint32_t i) {
    const auto s = sectors(st().vol.Root_start + i / 16, 1);
    return {s.begin() + 32 * (i % 16), s.begin() + 32 * (i % 16) + 32};
  }
  // FAT16 entries take two bytes, 256 to a sector: cluster 300 is in the FAT copy's second sector
  // at byte 88.
  std::uint16_t fat_on_disk(std::uint32_t c, int copy) {
    const std::uint32_t start = copy == 0 ? st().vol.Fat1_start : st().vol.Fat2_start;
    return ld16(sectors(start + c / 256, 1).data() + 2 * (c % 256));
  }
  // The vem:: qualifier is needed because this member hides the namespace's function of the same
  // name.
  std::uint32_t cluster_lba(std::uint32_t c) { return vem::cluster_lba(st(), c); }
  std::unique_ptr<ToolVolume> vol;
};

TEST_F(FatWriteTest, MakesDirectoriesTheToolsAccept) {
  make_volume();
  mount();
  md("NEW_DIR");
  const auto e = root_entry(0);
  EXPECT_EQ(std::string(e.begin(), e.begin() + 11), "NEW_DIR    ");
  EXPECT_EQ(e[11], 0x10);
  const std::uint16_t c = ld16(e.data() + 26);
  const auto cl = sectors(cluster_lba(c), st().vol.Sec_per_clus);
  EXPECT_EQ(std::string(cl.begin(), cl.begin() + 11), ".          ");
  // The "." entry holds the directory's own cluster, while ".." holds 0 because the parent is the
  // root.
  EXPECT_EQ(ld16(cl.data() + 26), c);
  EXPECT_EQ(std::string(cl.begin() + 32, cl.begin() + 43), "..         ");
  EXPECT_EQ(ld16(cl.data() + 32 + 26), 0);
  // Past the two 32-byte dot entries everything must be zero: a zero first byte ends a directory,
  // and leftover bytes would read as entries.
  EXPECT_TRUE(std::all_of(cl.begin() + 64, cl.end(), [](std::uint8_t b) { return b == 0; }));
  judge();

  md("Nagrania 2007");  // two long-name entries, the second holding only the terminator
  // Long-name pieces are stored last one first, so piece 2 comes before piece 1, with 0x40 added
  // to mark the last: 0x40 + 2 = 0x42.
  EXPECT_EQ(root_entry(1)[0], 0x42);
  EXPECT_EQ(root_entry(2)[0], 0x01);
  const auto alias = root_entry(3);
  EXPECT_EQ(std::string(alias.begin(), alias.begin() + 11), "NAGRANIA   ");
  const auto second = root_entry(1);
  // The 13 characters fill the first piece completely, so this one starts with the zero terminator
  // and is padded with 0xFFFF.
  EXPECT_EQ(ld16(second.data() + 1), 0);
  EXPECT_EQ(ld16(second.data() + 3), 0xFFFF);
  for (const char* name : {"nowy", "music-2", "music 2", "Muzyka 1", "Muzyka  1", "", "   ", "Nagrania łódź",
                           "a name that is much longer than the sixty-four characters five pieces hold"})
    md(name);
  EXPECT_TRUE(ui.messages.empty());
  judge();
  EXPECT_GE(find_item("A       .   "), 0);
  // Five pieces of 13 give 65 places; 64 characters and the terminator fill them, so the name is
  // cut there.
  EXPECT_GE(find_item(std::string("a name that is much longer than the sixty-four characters five p")), 0);
  const Outcome dir = vol->mdir("");
  // "Muzyka 1" and "Muzyka  1" differ only in spaces and both reduce to MUZYKA1, so one of them
  // needs a counted alias.
  EXPECT_NE(dir.output.find("MUZYKA10"), std::string::npos) << dir.output;
  // 'MUSIC2' is the short name of 'music 2': other systems would find that directory under it.
  md("MUSIC2");
  EXPECT_EQ(ui.messages, std::vector<std::string>{"MUSIC2 istnieje !"});
  ASSERT_EQ(session->outcome().items.size(), 1u);
  EXPECT_EQ(session->outcome().items[0].result, ItemResult::exists);
  EXPECT_EQ(vol->mdir("").output.find("MUSIC20"), std::string::npos);
  ui.messages.clear();

  const auto before = items();
  md("nowy");
  md("NOWY");
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"nowy istnieje !", "NOWY istnieje !"}));
  EXPECT_EQ(items(), before);
  judge();
}

TEST_F(FatWriteTest, WhenTheCountingOfAliasesRunsOutATailAliasIsTaken) {
  make_volume();
  // Without its space and in capitals, "ab zzzzzz" becomes ABZZZZZZ, which this directory already
  // occupies with all eight characters.
  tool("mmd " + vol->on("ABZZZZZZ"));
  mount();
  md("ab zzzzzz");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_GE(find_item("ab zzzzzz"), 0);
  EXPECT_GE(session->lookup().Szukaj_Plik_83("ABZZZZ~1.   "), 0);
  judge();
}

TEST_F(FatWriteTest, ANewSubdirectoryPointsToItsParentAndItsClusterIsCleared) {
  make_volume(16);
  // Leave old bytes in the data area: a file's clusters keep them after mdel.
  ASSERT_TRUE(vol->put("old.bin", 200000));
  tool("mdel " + vol->on("old.bin"));
  mount();
  md("Outer");
  enter("Outer");
  // Clus_list counts clusters from 0 while FAT numbers them from 2, so 2 is added before comparing
  // with the ".." entry on disk.
  const std::uint32_t parent = st().dir.Clus_list[0] + 2;
  md("inner");
  judge("Outer");
  const NameHit inner = session->lookup().Szukaj_Plik("inner");
  const int i = inner.index;
  ASSERT_GE(i, 0);
  const auto cl = sectors(cluster_lba(inner.cluster), 16);
  EXPECT_EQ(ld16(cl.data() + 32 + 26), parent);
  EXPECT_TRUE(std::all_of(cl.begin() + 64, cl.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(vol->expected_items("Outer/inner"), std::vector<std::string>{"..      .    / <D>"});
}

class FatDeleteTest : public FatWriteTest {
 protected:
  // The tools finish all their work before mount() at the end, so the session starts from the
  // completed volume.
  void SetUp() override {
    FatWriteTest::SetUp();
    make_volume();
    ASSERT_TRUE(vol->put("Long file name number one.txt", 5000));
    for (const char* f : {"ro.txt", "hidden.txt", "sys.txt", "a.txt", "b.txt", "c.txt"}) ASSERT_TRUE(vol->put(f, 100));
    ASSERT_TRUE(vol->put("empty.txt", 0));
    tool("mattrib +r " + vol->on("ro.txt"));
    tool("mattrib +h " + vol->on("hidden.txt"));
    tool("mattrib +s " + vol->on("sys.txt"));
    tool("mmd " + vol->on("EMPTYDIR") + " " + vol->on("FULLDIR"));
    ASSERT_TRUE(vol->put("FULLDIR/only one.txt", 3000));
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(vol->put("pad" + std::to_string(i) + ".bin", 4096));
    // Each pad file takes two 2048-byte clusters, so this leaves four free runs of two between
    // those that stay. The 20000-byte file needs ten clusters, more than these eight.
    for (int i = 0; i < 8; i += 2) tool("mdel " + vol->on("pad" + std::to_string(i) + ".bin"));
    ASSERT_TRUE(vol->put("fragmented.bin", 20000));
    mount();
  }
};

TEST_F(FatDeleteTest, AFileLosesItsEntriesAndItsClusters) {
  const NameHit hit = session->lookup().Szukaj_Plik("Long file name number one.txt");
  const int i = hit.index;
  ASSERT_GE(i, 0);
  std::vector<std::uint32_t> chain;
  // The chain is collected before the deletion, which zeroes the links it follows. Values from
  // 0xFFF8 on mark the end of a file, and those below 2 are no data clusters.
  for (std::uint32_t c = hit.cluster; c >= 2 && c < 0xFFF8; c = fat_entry(st(), c)) chain.push_back(c);
  ASSERT_EQ(chain.size(), 3u);  // 5000 bytes in 2048-byte clusters
  del({"Long file name number one.txt"});
  // The 29-character name takes three long-name pieces just before the short entry at i, so four
  // entries must carry the deleted mark 0xE5.
  for (int k = i - 3; k <= i; ++k) EXPECT_EQ(root_entry(static_cast<std::uint32_t>(k))[0], 0xE5) << k;
  for (std::uint32_t c : chain) {
    EXPECT_EQ(fat_on_disk(c, 0), 0);
    EXPECT_EQ(fat_on_disk(c, 1), 0);
  }
  EXPECT_EQ(find_item("Long file name number one.txt"), -1);
  judge();
}

TEST_F(FatDeleteTest, AttributesAnEmptyFileAndAFragmentedOne) {
  // Read-only, hidden and system attributes do not prevent deletion, and the empty file has no
  // cluster chain to free.
  del({"RO      .TXT", "HIDDEN  .TXT", "SYS     .TXT", "EMPTY   .TXT", "fragmented.bin"});
  for (const char* gone : {"RO      .TXT", "HIDDEN  .TXT", "SYS     .TXT", "EMPTY   .TXT", "fragmented.bin"})
    EXPECT_EQ(find_item(gone), -1) << gone;
  judge();
}

TEST_F(FatDeleteTest, DirectoriesOnlyWhenEmpty) {
  // Looked up first, because the entry can no longer be found by name after the deletion.
  const std::uint16_t c = session->lookup().Szukaj_Plik("EMPTYDIR").cluster;
  del({"EMPTYDIR.   "});
  EXPECT_EQ(find_item("EMPTYDIR.   "), -1);
  EXPECT_EQ(fat_on_disk(c, 0), 0);
  judge();
  // A directory holding a file stays; no message, and the list was read again without a selection.
  del({"FULLDIR .   ", "A       .TXT", "B       .TXT"});
  EXPECT_TRUE(ui.messages.empty());
  // The two files selected together with the full directory stay as well: this press deletes
  // nothing.
  for (const char* stays : {"FULLDIR .   ", "A       .TXT", "B       .TXT"}) EXPECT_GE(find_item(stays), 0) << stays;
  for (int k = 0; k < form().item_count("ListBox1"); ++k) EXPECT_FALSE(form().selected("ListBox1", k));
  judge();
}

TEST_F(FatDeleteTest, SeveralFilesAtOnceAndTheLastFileOfASubdirectory) {
  del({"A       .TXT", "B       .TXT", "C       .TXT"});
  for (const char* gone : {"A       .TXT", "B       .TXT", "C       .TXT"}) EXPECT_EQ(find_item(gone), -1) << gone;
  judge();
  enter("FULLDIR .   ");
  del({"only one.txt"});
  // The ".." item remains listed but does not count as content, so the directory can be deleted
  // from its parent below.
  EXPECT_EQ(items(), std::vector<std::string>{"..      .    / <D>"});
  judge("FULLDIR");
  enter("..      .   ");
  del({"FULLDIR .   "});
  EXPECT_EQ(find_item("FULLDIR .   "), -1);
  judge();
}

}  // namespace
}  // namespace vem::test
