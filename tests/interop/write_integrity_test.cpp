// What the writes leave on volumes made by mkfs.fat and mtools: nothing the operation has no
// business touching changes (the neighbour judge), a failure at any request leaves the old state
// or the new one plus at most lost clusters, a replaced file is never lost, the failure latch
// keeps memory from reaching the volume, and names meet other systems' rules.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "base/cp1250.h"
#include "exchange/copy_to_rec.h"
#include "fat/deletion.h"
#include "fat/make_dir.h"
#include "fat/volume.h"
#include "support/mtools.h"
#include "support/neighbour_judge.h"
#include "support/tools.h"
#include "support/tool_card_test.h"
#include "support/volume_session.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

class WriteIntegrityTest : public ToolCardTest {
 protected:
  // The image as it is now, to come back to before each run of a fault loop.
  void keep_image() { fs::copy_file(vol->image(), dir + "kept.img", fs::copy_options::overwrite_existing); }
  void restore_image() {
    vs.reset();
    fs::copy_file(dir + "kept.img", vol->image(), fs::copy_options::overwrite_existing);
  }
  // PC files of these names (UTF-8) and contents, chosen with Open Files and all selected.
  void choose(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : files) {
      std::ofstream(pc + name, std::ios::binary) << bytes;
      paths.push_back(pc + name);
    }
    vs->open_pc_files(paths);
    vs->select_pc();
  }
  void md(const std::string& utf8) {
    vs->form().set_text("Edit12", from_utf8(utf8));
    vs->s().dispatch("Button11Click");
  }
  void del(const std::vector<std::string>& names) {
    vs->select_rec(names);
    vs->s().dispatch("Button10Click");
  }
  // Sector requests an operation takes, counted on a run without faults from a fresh mount.
  template <typename Op>
  std::uint32_t requests_of(Op op, std::uint32_t& after_mount) {
    mount();
    after_mount = vs->recorder().sector_requests();
    op();
    return vs->recorder().sector_requests() - after_mount;
  }
  // Runs `op` on the kept image once for each of its sector requests failing in turn (not ready,
  // and a wrong reply after the request was carried out), then `judge` with the run's name.
  template <typename Op, typename Judge>
  void at_every_request(Op op, Judge judge) {
    keep_image();
    std::uint32_t after_mount = 0;
    const std::uint32_t n = requests_of(op, after_mount);
    EXPECT_EQ(vol->fsck_remarks(), std::vector<std::string>{});
    judge(std::string("no fault"));
    for (std::uint32_t k = 1; k <= n; ++k) {
      for (const bool not_ready : {true, false}) {
        restore_image();
        emu::Faults f;
        (not_ready ? f.not_ready_at : f.wrong_reply_at) = after_mount + k;
        mount(f);
        op();
        const std::string what = "request " + std::to_string(k) + (not_ready ? " not ready" : " wrong reply");
        expect_at_most_lost_clusters(what);
        judge(what);
      }
    }
  }
  // fsck.fat says nothing, or only that clusters nobody owns are lost: in both FATs, or in the
  // first one alone when the stop came between the two FAT writes.
  void expect_at_most_lost_clusters(const std::string& what) {
    static const std::regex lost(R"(Reclaimed \d+ unused clusters? \(\d+ bytes\)\.|Leaving filesystem unchanged\.|)"
                                 R"(FATs differ but appear to be intact\.|  Using first FAT\.)");
    for (const std::string& r : vol->fsck_remarks()) EXPECT_TRUE(std::regex_match(r, lost)) << what << ": " << r;
  }
  std::string bytes(std::size_t n, char seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 + i / 251);
    return s;
  }
  const std::vector<ItemReport>& put_items() { return vs->s().outcome().items; }
  ItemResult md_result() { return vs->s().outcome().items.at(0).result; }

};

TEST_F(WriteIntegrityTest, AFileFillingAOneClusterHoleTouchesNothingBehindIt) {
  // 2048-byte clusters: a.bin and b.bin one cluster each, a.bin deleted: a hole in front of b.bin.
  make();
  for (const std::size_t clusters : {1u, 2u}) {
    SCOPED_TRACE(clusters);
    ASSERT_TRUE(vol->put("a.bin", clusters * 2048));
    ASSERT_TRUE(vol->put("b.bin", 5000));
    ASSERT_EQ(vol->sh("mdel " + vol->on("a.bin")).code, 0);
    mount();
    NeighbourJudge judge(vol->image());
    const std::int32_t first_free = vs->s().lookup().Szukaj_Zmazany(0);
    judge.may_write_root_entries(static_cast<std::uint32_t>(first_free), static_cast<std::uint32_t>(first_free) + 2);
    const std::string data = bytes(clusters * 2048, 'h');
    choose({{"hole" + std::to_string(clusters) + ".bin", data}});
    vs->copy_to_rec();
    EXPECT_EQ(judge.changes(), std::vector<std::string>{});
    EXPECT_EQ(vol->get("hole" + std::to_string(clusters) + ".bin"), data);
    EXPECT_TRUE(vol->fsck_remarks().empty());
    ASSERT_EQ(vol->sh("mdel " + vol->on("b.bin") + " " + vol->on("hole" + std::to_string(clusters) + ".bin")).code, 0);
  }
}

TEST_F(WriteIntegrityTest, MdAndDelTouchOnlyTheirEntriesTheirClusterAndTheirChain) {
  make();
  ASSERT_TRUE(vol->put("a.bin", 2048));
  ASSERT_TRUE(vol->put("b.bin", 7000));
  ASSERT_EQ(vol->sh("mdel " + vol->on("a.bin")).code, 0);
  mount();
  {
    NeighbourJudge judge(vol->image());
    judge.may_write_root_entries(0, 2);
    md("Nowy katalog");
    EXPECT_EQ(md_result(), ItemResult::done);
    EXPECT_EQ(judge.changes(), std::vector<std::string>{});
  }
  {
    const std::vector<std::uint32_t> chain = vol->chain_of("b.bin");
    NeighbourJudge judge(vol->image());
    const std::int32_t i = vs->s().lookup().Szukaj_Plik("b.bin").index;
    judge.may_write_root_entries(static_cast<std::uint32_t>(i) - 1, static_cast<std::uint32_t>(i))
        .may_free_chain(chain[0]);
    del({"B.BIN"});
    EXPECT_EQ(judge.changes(), std::vector<std::string>{});
  }
  EXPECT_TRUE(vol->fsck_remarks().empty());
}

TEST_F(WriteIntegrityTest, ALongNameWhoseEntriesBeginInTheSectorBeforeItsShortEntryGoesWhole) {
  make();
  for (int i = 0; i < 14; ++i) ASSERT_TRUE(vol->put("F" + std::to_string(10 + i) + ".BIN", 100));
  ASSERT_TRUE(vol->put("Long file name.bin", 3000));  // two long-name entries: 14 and 15, short entry 16
  mount();
  ASSERT_EQ(vs->s().lookup().Szukaj_Plik("Long file name.bin").index, 16);
  NeighbourJudge judge(vol->image());
  judge.may_write_root_entries(14, 16).may_free_chain(vol->chain_of("Long file name.bin")[0]);
  del({"Long file name.bin"});
  EXPECT_EQ(judge.changes(), std::vector<std::string>{});
  EXPECT_EQ(vs->s().outcome().items.at(0).result, ItemResult::done);
  EXPECT_TRUE(vol->fsck_remarks().empty());  // no orphaned long-name entry in sector 0
  EXPECT_EQ(vol->get("Long file name.bin"), std::nullopt);
}

TEST_F(WriteIntegrityTest, DelLeavesAVolumeLabelAndADirectoryThatCannotBeReadWhole) {
  make();
  ASSERT_EQ(vol->sh("mlabel " + vol->on("") + "NAGRANIA").code, 0);
  ASSERT_TRUE(vol->mkdir("BROKEN"));
  const std::uint32_t c = vol->chain_of("BROKEN")[0];
  vol->set_fat(c, static_cast<std::uint16_t>(c));  // its chain runs round a loop
  mount();
  NeighbourJudge judge(vol->image());
  del({"NAGRANIA"});
  del({"BROKEN"});
  EXPECT_EQ(judge.changes(), std::vector<std::string>{});
  EXPECT_GE(vs->rec_item("NAGRANIA"), 0);
  EXPECT_GE(vs->rec_item("BROKEN"), 0);
  EXPECT_EQ(vs->s().outcome().done, 0u);
  EXPECT_FALSE(vs->s().outcome().ok);
}

TEST_F(WriteIntegrityTest, DelOfTheVolumeLabelIsRefusedAsNotAFile) {
  make();
  ASSERT_EQ(vol->sh("mlabel " + vol->on("") + "NAGRANIA").code, 0);
  mount();
  del({"NAGRANIA"});
  ASSERT_EQ(vs->s().outcome().items.size(), 1u);
  EXPECT_EQ(vs->s().outcome().items[0].result, ItemResult::not_a_file);
}

TEST_F(WriteIntegrityTest, ATwelveCharacterUpperCase83NameGetsNoLongNameEntry) {
  make();
  mount();
  choose({{"ABCDEFGH.TXT", "twelve"}});
  vs->copy_to_rec();
  md("IJKLMNOP.DIR");
  const std::string listing = vol->mdir("").output;
  EXPECT_TRUE(std::regex_search(listing, std::regex("ABCDEFGH TXT +6 [0-9-]+ +[0-9:]+ *\n"))) << listing;
  EXPECT_TRUE(std::regex_search(listing, std::regex("IJKLMNOP DIR +<DIR> +[0-9-]+ +[0-9:]+ *\n"))) << listing;
  const auto root = vol->get("ABCDEFGH.TXT");
  EXPECT_EQ(root, "twelve");
  EXPECT_TRUE(vol->fsck_remarks().empty());
}

// A copy that runs out of room sets the latch; a DEL then must not free in memory what the
// volume's entries still own, or the next copy would take those clusters: one Session, as the
// window runs it.
TEST_F(WriteIntegrityTest, AfterTheLatchADeleteAndACopyNeverCrossLink) {
  make(4400, 1);  // about 2.1 MB of 512-byte clusters
  const std::string keep = bytes(300000, 'k'), victim = bytes(400000, 'v');
  std::ofstream(dir + "keep") << keep;
  std::ofstream(dir + "victim") << victim;
  ASSERT_TRUE(vol->put_file(dir + "keep", "keep.bin"));
  ASSERT_TRUE(vol->put_file(dir + "victim", "victim.bin"));
  mount();
  choose({{"big.bin", bytes(3000000, 'b')}});
  vs->copy_to_rec();
  ASSERT_EQ(vs->st().sec.Fs_error, 1);
  del({"VICTIM.BIN"});
  EXPECT_EQ(vs->s().outcome().items.at(0).result, ItemResult::latched);
  md("KATALOG");
  EXPECT_EQ(md_result(), ItemResult::latched);
  choose({{"new.bin", bytes(350000, 'n')}});
  vs->copy_to_rec();
  ASSERT_EQ(put_items().size(), 1u);
  EXPECT_EQ(put_items()[0].result, ItemResult::done);
  EXPECT_EQ(vol->get("keep.bin"), keep);
  EXPECT_EQ(vol->get("victim.bin"), victim);
  EXPECT_EQ(vol->get("new.bin"), bytes(350000, 'n'));
  EXPECT_TRUE(vol->fsck_remarks().empty());
}

// The latch holds until the volume is read again: mounted again in the same Session (as the
// window's Ident button does), DEL and MD work on what the drive holds.
TEST_F(WriteIntegrityTest, MountingAgainReleasesTheLatchForDeleteAndMd) {
  make(4400, 1);
  const std::string keep = bytes(300000, 'k');
  std::ofstream(dir + "keep") << keep;
  std::ofstream(dir + "victim") << bytes(400000, 'v');
  ASSERT_TRUE(vol->put_file(dir + "keep", "keep.bin"));
  ASSERT_TRUE(vol->put_file(dir + "victim", "victim.bin"));
  mount();
  choose({{"big.bin", bytes(3000000, 'b')}});
  vs->copy_to_rec();
  ASSERT_EQ(vs->st().sec.Fs_error, 1);
  ASSERT_TRUE(vs->mount());
  del({"VICTIM.BIN"});
  ASSERT_EQ(vs->s().outcome().items.size(), 1u);
  EXPECT_EQ(vs->s().outcome().items[0].result, ItemResult::done) << vs->s().outcome().items[0].why;
  md("KATALOG");
  EXPECT_EQ(md_result(), ItemResult::done);
  EXPECT_FALSE(vol->get("victim.bin"));
  EXPECT_EQ(vol->mdir("KATALOG").code, 0);
  EXPECT_EQ(vol->get("keep.bin"), keep);
  EXPECT_TRUE(vol->fsck_remarks().empty());
}

// MD at every request failing in turn: the directory is there whole, or not at all; never an
// entry whose cluster the FAT calls free.
TEST_F(WriteIntegrityTest, MdStoppedAtAnyRequestLeavesAtMostALostCluster) {
  make();
  ASSERT_TRUE(vol->put("keep.bin", 9000));
  at_every_request([&] { md("Nagrania z próby"); },
                   [&](const std::string& what) {
                     const ItemResult r = md_result();
                     const bool there = vol->mdir("").output.find("Nagrania z próby") != std::string::npos;
                     if (r == ItemResult::done) {
                       EXPECT_TRUE(there) << what;
                     }
                     if (r == ItemResult::failed) {
                       EXPECT_FALSE(there) << what;
                     }
                     EXPECT_EQ(vol->get("keep.bin")->size(), 9000u) << what;
                   });
}

// "<" with Yes onto an existing file, failing at every request in turn: the file is the old one
// or the new one, whole.
TEST_F(WriteIntegrityTest, AReplacedFileIsTheOldOrTheNewOneWhereverTheCopyStops) {
  make();
  const std::string old_bytes = bytes(5000, 'o'), new_bytes = bytes(7000, 'n');
  std::ofstream(dir + "old") << old_bytes;
  ASSERT_TRUE(vol->put_file(dir + "old", "song.wav"));
  ASSERT_TRUE(vol->put("other.bin", 3000));
  const auto replace = [&] {
    vs->ui.yes_no_cancel = {Answer::yes};
    choose({{"song.wav", new_bytes}});
    vs->copy_to_rec();
  };
  at_every_request(replace, [&](const std::string& what) {
    const auto got = vol->get("song.wav");
    ASSERT_TRUE(got.has_value()) << what;
    EXPECT_TRUE(*got == old_bytes || *got == new_bytes) << what;
    if (put_items().at(0).result == ItemResult::done) {
      EXPECT_EQ(*got, new_bytes) << what;
    }
    if (put_items().at(0).result == ItemResult::failed) {
      EXPECT_EQ(*got, old_bytes) << what;
    }
    EXPECT_EQ(vol->get("other.bin")->size(), 3000u) << what;
  });
}

TEST_F(WriteIntegrityTest, AReplacementWithoutRoomForBothKeepsTheOldFile) {
  make(4400, 1);
  const std::string old_bytes = bytes(1200000, 'o');
  std::ofstream(dir + "old") << old_bytes;
  ASSERT_TRUE(vol->put_file(dir + "old", "song.wav"));
  mount();
  vs->ui.yes_no_cancel = {Answer::yes};
  choose({{"song.wav", bytes(1100000, 'n')}});
  vs->copy_to_rec();
  EXPECT_EQ(vs->ui.messages, std::vector<std::string>{"Brak wolnych klaustrow !"});
  ASSERT_EQ(put_items().size(), 1u);
  EXPECT_EQ(put_items()[0].result, ItemResult::failed);
  EXPECT_EQ(vs->s().copy_to_rec().report().notes.back().text(), "song.wav - brak wolnych klaustrow, stary plik zostaje");
  EXPECT_EQ(vol->get("song.wav"), old_bytes);
  EXPECT_TRUE(vol->fsck_remarks().empty());
}

TEST_F(WriteIntegrityTest, ANameEqualToAnExistingShortNameIsTakenAndAnswerNoDerivesAnother) {
  make();
  ASSERT_TRUE(vol->put("My Song.wav", 1000));  // its short name is MYSONG~1.WAV
  mount();
  vs->ui.yes_no_cancel = {Answer::no};
  choose({{"mysong~1.wav", "x"}});
  vs->copy_to_rec();
  ASSERT_EQ(vs->ui.questions.size(), 1u);
  EXPECT_EQ(to_utf8(vs->ui.questions[0].text), "mysong~1.wav istnieje, NADPISAĆ ?");
  EXPECT_EQ(vol->get("mysong~1B.wav"), "x");
  EXPECT_EQ(vol->get("My Song.wav")->size(), 1000u);
  md("MYSONG~1.WAV");
  EXPECT_EQ(md_result(), ItemResult::exists);
  EXPECT_TRUE(vol->fsck_remarks().empty());
}

TEST_F(WriteIntegrityTest, CharactersALongNameMayNotHoldAreReplacedAndTheStatusLineSaysSo) {
  make();
  mount();
  choose({{"a\\b:c?d*e|f\"g<h>.txt", "one"}, {std::string("tab\there.txt"), "two"}});
  vs->copy_to_rec();
  std::vector<std::string> notes;
  for (const Reason& note : vs->s().copy_to_rec().report().notes) notes.push_back(note.text());
  EXPECT_EQ(notes,
            (std::vector<std::string>{"Nazwa zmieniona: a_b_c_d_e_f_g_h_.txt", "Nazwa zmieniona: tab_here.txt"}));
  EXPECT_EQ(vol->get("a_b_c_d_e_f_g_h_.txt"), "one");
  EXPECT_EQ(vol->get("tab_here.txt"), "two");
  md("x:y");
  EXPECT_EQ(vs->form().text("Label1"), "Nazwa zmieniona: x_y");
  EXPECT_TRUE(vol->mdir("").output.find("x_y") != std::string::npos);
  EXPECT_TRUE(vol->fsck_remarks().empty());
}

TEST_F(WriteIntegrityTest, MdCutsALongNameBeforeItLooksItUpAndReportsWhatItMade) {
  make();
  mount();
  const std::string long_name(70, 'n');
  md(long_name);
  EXPECT_EQ(md_result(), ItemResult::done);
  EXPECT_TRUE(vs->s().outcome().ok);
  md(long_name);
  EXPECT_EQ(md_result(), ItemResult::exists);
  EXPECT_FALSE(vs->s().outcome().ok);
  md("   ");
  EXPECT_EQ(md_result(), ItemResult::done);
  EXPECT_GE(vs->rec_item(std::string(64, 'n')), 0);
  EXPECT_EQ(vs->ui.messages, std::vector<std::string>{long_name + " istnieje !"});
  int dirs = 0;
  for (const std::string& item : vs->form().items("ListBox1")) dirs += item.ends_with("<D>");
  EXPECT_EQ(dirs, 2);
  EXPECT_TRUE(vol->fsck_remarks().empty());
}

TEST_F(WriteIntegrityTest, TwoPcNamesThatBecomeOneRecorderNameStayApart) {
  make();
  mount();
  vs->ui.yes_no_cancel = {Answer::yes, Answer::yes};
  choose({{"日本.txt", "first"}, {"中国.txt", "second"}});
  vs->copy_to_rec();
  EXPECT_TRUE(vs->ui.questions.empty());
  ASSERT_EQ(put_items().size(), 2u);
  EXPECT_EQ(put_items()[1].result, ItemResult::done);
  EXPECT_TRUE(put_items()[1].renamed);
  EXPECT_EQ(vol->get(to_utf8(put_items()[0].stored_as)), "first");
  EXPECT_EQ(vol->get(to_utf8(put_items()[1].stored_as)), "second");
  EXPECT_NE(put_items()[0].stored_as, put_items()[1].stored_as);
  EXPECT_EQ(vs->s().copy_to_rec().report().notes.back().text(), "Nazwa zmieniona: " + put_items()[1].stored_as);
}

}  // namespace
}  // namespace vem::test
