// ">" on volumes made by mkfs.fat and filled by mcopy: the PC files must hold the recorder
// files' bytes under their long names, whatever the FAT or the names on the volume say.

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "base/bytes.h"
#include "base/cp1250.h"
#include "exchange/copy_to_pc.h"
#include "fat/directory.h"
#include "records/dir_entries.h"
#include "fat/volume.h"
#include "support/small_fs.h"
#include "support/volume_session.h"
#include "support/mtools.h"
#include "support/tools.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

struct RecFile {
  std::string rec_path;  // mtools path
  std::string name;      // the name the recorder list shows (UTF-8), and so the PC file's
  std::size_t size;
};

class CopyToPcTest : public ::testing::Test {
 protected:
  // A volume of `sectors` with these files; mounted in a fresh session, Pc_dir chosen.
  void make(const std::vector<RecFile>& files, std::uint32_t sectors = 40000, int spc = 4,
            const std::vector<std::string>& dirs = {}) {
    dir = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    image = std::make_unique<ToolVolume>(dir + "card.img", sectors, spc);
    for (const std::string& d : dirs) ASSERT_TRUE(image->mkdir(d));
    unsigned seed = 1;
    for (const RecFile& f : files) {
      data[f.name] = make_pc_file(dir + "src.bin", f.size, seed++);
      ASSERT_TRUE(image->put_file(dir + "src.bin", f.rec_path)) << f.rec_path;
    }
    pc = dir + "pc/";
    fs::create_directories(pc);
    std::ofstream(pc + "marker.txt") << "x";
    start();
  }
  void start(emu::Faults faults = {}) {
    vs = std::make_unique<VolumeSession>(image->image(), faults);
    ASSERT_TRUE(vs->mount());
    vs->open_pc_files({pc + "marker.txt"});
  }
  const CopyReport& report() { return vs->s().copy_to_pc().report(); }
  const std::vector<ItemReport>& items() { return vs->s().outcome().items; }
  // The entry of a listed name, found as the copy finds it.
  std::int32_t entry_of(const std::string& name_utf8) {
    const std::int32_t i = vs->s().lookup().Szukaj_Plik(from_utf8(name_utf8)).index;
    EXPECT_GE(i, 0) << name_utf8;
    return i;
  }
  std::vector<std::string> notes() {
    std::vector<std::string> out;
    for (const Reason& n : report().notes) out.push_back(to_utf8(n.text()));
    return out;
  }
  // The names in a PC folder.
  static std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
  }
  static bool has_note(const std::vector<std::string>& notes, const std::string& part) {
    return std::any_of(notes.begin(), notes.end(),
                       [&](const std::string& n) { return n.find(part) != std::string::npos; });
  }

  std::string dir, pc;
  std::unique_ptr<ToolVolume> image;
  std::unique_ptr<VolumeSession> vs;
  std::map<std::string, std::string> data;  // long name -> bytes
};

TEST_F(CopyToPcTest, CopiesEveryFileWholeUnderItsLongNameFromTheRootAndASubdirectory) {
  const std::string n13 = "abcdefghi.txt", n26 = "Nagranie z próby nr 12.wav", n64 = std::string(60, 'x') + ".dat";
  ASSERT_EQ(from_utf8(n26).size(), 26u);
  const std::vector<RecFile> root = {{"README.TXT", "README.TXT", 1},
                                     {"Song.wav", "Song.wav", 511},
                                     {"" + n13, n13, 512},
                                     {"Zażółć gęślą.txt", "Zażółć gęślą.txt", 513},
                                     {"" + n64, n64, 2047},
                                     {"Big.bin", "Big.bin", 3 * 1024 * 1024 + 17},
                                     {"Empty.txt", "Empty.txt", 0}};
  const std::vector<RecFile> sub = {{"NAGRANIA/" + n26, n26, 2048},
                                    {"NAGRANIA/c2049.raw", "C2049.RAW", 2049} /* 8.3 only: listed upper-case */,
                                    {"NAGRANIA/Łódź.pcm", "Łódź.pcm", 70000}};
  std::vector<RecFile> all = root;
  all.insert(all.end(), sub.begin(), sub.end());
  make(all, 40000, 4, {"NAGRANIA"});

  auto names = [](const std::vector<RecFile>& fs) {
    std::vector<std::string> out;
    for (const RecFile& f : fs) out.push_back(f.name);
    return out;
  };
  vs->select_rec(names(root));
  vs->copy_to_pc();
  EXPECT_EQ(report().copied, 6);
  EXPECT_EQ(report().failed, 0);
  EXPECT_EQ(vs->form().position("ProgressBar2"), 100);
  ASSERT_TRUE(vs->enter("NAGRANIA"));
  vs->select_rec(names(sub));
  vs->copy_to_pc();
  EXPECT_EQ(report().copied, 3);
  EXPECT_EQ(vs->form().position("ProgressBar2"), 100);

  for (const RecFile& f : all) {
    if (f.size == 0) {
      EXPECT_FALSE(fs::exists(pc + f.name)) << "an empty file makes no PC file";
      continue;
    }
    EXPECT_TRUE(same_bytes(slurp(pc + f.name), data[f.name])) << f.name;
    const auto items = vs->pc_items();
    EXPECT_NE(std::find(items.begin(), items.end(), f.name), items.end()) << f.name << " is not in the PC list";
  }
}

TEST_F(CopyToPcTest, ReadsAdjacentClustersInRunsOfAtMost1024Sectors) {
  // With one sector per cluster, a contiguous file of 3 * 1024 + 5 sectors is read from its first
  // cluster on in runs of 1024, 1024, 1024 and 5: 3 * 11 + 1 sector requests of at most 96.
  make({{"Run.bin", "Run.bin", (3 * 1024 + 5) * 512}}, 20000, 1);
  vs->select_rec({"Run.bin"});
  const std::uint32_t before = vs->recorder().sector_requests();
  vs->copy_to_pc();
  EXPECT_EQ(vs->recorder().sector_requests() - before, 34u);
  EXPECT_TRUE(same_bytes(slurp(pc + "Run.bin"), data["Run.bin"]));
}

// A single big file: ProgressBar2 advances with the chunks of each run (48 KiB of a 3 MiB file is
// more than one per cent), not only once per 512 KiB run, and ends at 100.
TEST_F(CopyToPcTest, ProgressOfASingleBigFileFollowsItsChunks) {
  make({{"Big.bin", "Big.bin", 3 * 1024 * 1024}}, 40000, 4);
  vs->select_rec({"Big.bin"});
  std::vector<int> seen;
  const int id = vs->form().observe([&](std::string_view control) {
    if (control == "ProgressBar2") seen.push_back(vs->form().position("ProgressBar2"));
  });
  vs->copy_to_pc();
  vs->form().unobserve(id);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 100);
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_GE(seen.size(), 50u);  // 64 chunks; runs alone would give 7 steps
  EXPECT_TRUE(same_bytes(slurp(pc + "Big.bin"), data["Big.bin"]));
}

TEST_F(CopyToPcTest, AnExistingPcFileIsReplacedOnlyWhenTheAnswerSaysSo) {
  struct Case {
    const char* what;
    Answer answer;
    std::optional<std::string> dialog;  // the save dialog's answer, relative to the PC folder
    std::string written_at;             // where the recorder bytes end up ("" nowhere)
    int copied, skipped;
  };
  const std::vector<Case> cases = {
      {"Yes replaces it, no dialog", Answer::yes, std::nullopt, "Song.wav", 1, 0},
      {"No: the save dialog chooses another path", Answer::no, "other/renamed.wav", "other/renamed.wav", 1, 0},
      {"Cancel: the save dialog, cancelled", Answer::cancel, std::nullopt, "", 0, 1},
  };
  make({{"Song.wav", "Song.wav", 5000}});
  fs::create_directories(pc + "other");
  for (const Case& c : cases) {
    std::ofstream(pc + "Song.wav") << "old";
    fs::remove(pc + "other/renamed.wav");
    vs->ui.questions.clear();
    vs->ui.save_requests.clear();
    vs->ui.yes_no_cancel = {c.answer};
    if (c.dialog) vs->ui.save_answers = {pc + *c.dialog};
    vs->select_rec({"Song.wav"});
    vs->copy_to_pc();
    ASSERT_EQ(vs->ui.questions.size(), 1u) << c.what;
    EXPECT_EQ(vs->ui.questions[0].text, w1250("Zbiór istnieje, NADPISAĆ ?"));
    EXPECT_EQ(vs->ui.questions[0].title, "Overwrite");
    EXPECT_EQ(vs->ui.save_requests.size(), c.answer == Answer::yes ? 0u : 1u) << c.what;
    if (!vs->ui.save_requests.empty()) {
      EXPECT_EQ(vs->ui.save_requests[0].preset, pc + "Song.wav");
    }
    EXPECT_TRUE(same_bytes(slurp(pc + "Song.wav"), c.written_at == "Song.wav" ? data["Song.wav"] : "old")) << c.what;
    if (c.dialog) {
      EXPECT_TRUE(same_bytes(slurp(pc + *c.dialog), data["Song.wav"])) << c.what;
    }
    EXPECT_EQ(report().copied, c.copied) << c.what;
    EXPECT_EQ(report().skipped, c.skipped) << c.what;
    if (c.copied == 0) {
      EXPECT_EQ(vs->form().text("Label1"), "Bledy  ");
    }
  }
}

// The command line chooses beforehand: no question and no save dialog; a rename takes the first
// name "<" would derive that no PC file has.
TEST_F(CopyToPcTest, AChoiceGivenBeforehandActsWithoutAQuestionOrADialog) {
  struct Case {
    Clash clash;
    std::string written_at;  // "" nowhere
  };
  const Case cases[] = {{Clash::overwrite, "Song.wav"}, {Clash::rename, "SongC.wav"}, {Clash::skip, ""}};
  make({{"Song.wav", "Song.wav", 5000}});
  const std::string item = vs->form().item("ListBox1", vs->rec_item("Song.wav"));
  for (const Case& c : cases) {
    std::ofstream(pc + "Song.wav") << "old";
    std::ofstream(pc + "SongB.wav") << "oldB";
    fs::remove(pc + "SongC.wav");
    vs->ui.questions.clear();
    vs->s().run("get", [&] { vs->s().copy_to_pc().copy_entries({item}, pc, c.clash); });
    EXPECT_TRUE(vs->ui.questions.empty()) << c.written_at;
    EXPECT_TRUE(vs->ui.save_requests.empty()) << c.written_at;
    EXPECT_TRUE(same_bytes(slurp(pc + "Song.wav"), c.clash == Clash::overwrite ? data["Song.wav"] : "old"));
    EXPECT_EQ(slurp(pc + "SongB.wav"), "oldB");
    EXPECT_EQ(fs::exists(pc + "SongC.wav"), c.clash == Clash::rename);
    if (!c.written_at.empty()) {
      EXPECT_TRUE(same_bytes(slurp(pc + c.written_at), data["Song.wav"])) << c.written_at;
    }
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0].result, c.written_at.empty() ? ItemResult::skipped : ItemResult::done);
    EXPECT_EQ(items()[0].stored_as, c.written_at.empty() ? "" : pc + c.written_at);
  }
}

TEST_F(CopyToPcTest, WithoutAPcFolderEveryFileGoesThroughTheSaveDialog) {
  make({{"Ala.txt", "Ala.txt", 10}, {"Bob.txt", "Bob.txt", 20}});
  vs = std::make_unique<VolumeSession>(image->image());
  ASSERT_TRUE(vs->mount());
  fs::create_directories(dir + "chosen");
  vs->ui.save_answers = {dir + "chosen/first.txt", std::nullopt};
  vs->select_rec({"Ala.txt", "Bob.txt"});
  vs->copy_to_pc();
  ASSERT_EQ(vs->ui.save_requests.size(), 2u);
  EXPECT_EQ(vs->ui.save_requests[0].preset, "Ala.txt");
  EXPECT_EQ(vs->ui.save_requests[0].title, "ZAPIS");
  EXPECT_TRUE(same_bytes(slurp(dir + "chosen/first.txt"), data["Ala.txt"]));
  EXPECT_EQ(vs->st().pc.Pc_dir, "");
  EXPECT_EQ(vs->pc_items(), std::vector<std::string>{"first.txt"});
  EXPECT_EQ(report().copied, 1);
  EXPECT_EQ(report().skipped, 1);
}

TEST_F(CopyToPcTest, ADamagedFatNeverPutsBytesOfOtherFilesIntoAPcFile) {
  // Each case damages the in-memory FAT or entry of "Victim.bin" (3 clusters of 2048 bytes,
  // 5000 bytes) and expects what its PC file holds; "Good.txt", listed before it, is copied whole.
  // What the chain holds is kept as "Victim.bin.incomplete": no file under its own name.
  struct Case {
    const char* what;
    std::function<void(State&, std::uint32_t c, std::int32_t entry)> damage;
    std::optional<std::size_t> pc_bytes;  // nullopt: no PC file
    std::string note;
  };
  const std::vector<Case> cases = {
      {"first cluster outside the volume",
       [](State& st, std::uint32_t, std::int32_t e) {
         st16(st.Dir_buf.data() + e * 32 + dir_entry::cluster, clus_top(st) + 9);
       },
       std::nullopt, "Victim.bin - bledny pierwszy klaster"},
      {"chain leaves the volume",
       [](State& st, std::uint32_t c, std::int32_t) {
         set_fat_entry(st, c, static_cast<std::uint16_t>(clus_top(st) + 5));
       },
       2048, "Victim.bin - bledny lancuch klastrow"},
      {"chain leads to a cluster marked bad",
       [](State& st, std::uint32_t c, std::int32_t) { set_fat_entry(st, c + 1, 0xFFF7); }, 2048,
       "Victim.bin - bledny lancuch klastrow"},
      {"chain loops back",
       [](State& st, std::uint32_t c, std::int32_t) { set_fat_entry(st, c + 1, static_cast<std::uint16_t>(c)); }, 4096,
       "Victim.bin - bledny lancuch klastrow"},
      {"chain loops onto itself",
       [](State& st, std::uint32_t c, std::int32_t) { set_fat_entry(st, c, static_cast<std::uint16_t>(c)); }, 2048,
       "Victim.bin - bledny lancuch klastrow"},
      {"chain shorter than the size",
       [](State& st, std::uint32_t c, std::int32_t) { set_fat_entry(st, c + 1, 0xFFFF); }, 4096,
       "Victim.bin - niekompletny: 4096 z 5000 B"},
  };
  make({{"Good.txt", "Good.txt", 3000}, {"Victim.bin", "Victim.bin", 5000}, {"Other.bin", "Other.bin", 9000}});
  for (const Case& c : cases) {
    fs::remove(pc + "Victim.bin.incomplete");
    fs::remove(pc + "Good.txt");
    vs->s().dispatch("Button21Click");  // RD Part: the FAT and the root as the drive has them
    const std::int32_t e = entry_of("Victim.bin");
    c.damage(vs->st(), vs->s().lookup().Szukaj_Plik("Victim.bin").cluster, e);
    vs->select_rec({"Good.txt", "Victim.bin"});
    vs->copy_to_pc();
    EXPECT_TRUE(same_bytes(slurp(pc + "Good.txt"), data["Good.txt"])) << c.what;
    EXPECT_FALSE(fs::exists(pc + "Victim.bin")) << c.what;
    std::vector<std::string> want_notes{c.note};
    if (c.pc_bytes) {
      EXPECT_TRUE(same_bytes(slurp(pc + "Victim.bin.incomplete"), data["Victim.bin"].substr(0, *c.pc_bytes)))
          << c.what;
      want_notes.push_back("Zapisany jako niekompletny: Victim.bin.incomplete");
    } else {
      EXPECT_FALSE(fs::exists(pc + "Victim.bin.incomplete")) << c.what;
    }
    EXPECT_EQ(notes(), want_notes) << c.what;
    EXPECT_EQ(report().copied, 1) << c.what;
    EXPECT_EQ(report().failed, 1) << c.what;
    ASSERT_EQ(items().size(), 2u) << c.what;
    EXPECT_EQ(items()[1].result, c.pc_bytes ? ItemResult::incomplete : ItemResult::failed) << c.what;
    EXPECT_EQ(items()[1].stored_as, c.pc_bytes ? pc + "Victim.bin.incomplete" : "") << c.what;
    std::set<std::string> want_files{"marker.txt", "Good.txt"};
    if (c.pc_bytes) want_files.insert("Victim.bin.incomplete");
    EXPECT_EQ(names_in(pc), want_files) << c.what;  // no temporary file is left behind
  }
}

TEST_F(CopyToPcTest, AnItemThatNoLongerMatchesAnEntryIsSkippedWithAText) {
  make({{"GONE.TXT", "GONE.TXT", 100}, {"Stay.txt", "Stay.txt", 200}});
  vs->select_rec({"GONE.TXT", "Stay.txt"});
  vs->st().Dir_buf[static_cast<std::size_t>(entry_of("GONE.TXT")) * 32] = 'X';  // renamed behind the list
  vs->copy_to_pc();
  EXPECT_EQ(notes(), std::vector<std::string>{"GONE    .TXT - nie znaleziono"});
  EXPECT_FALSE(fs::exists(pc + "GONE.TXT"));
  EXPECT_FALSE(fs::exists(pc + "XONE.TXT"));
  EXPECT_TRUE(same_bytes(slurp(pc + "Stay.txt"), data["Stay.txt"]));
  EXPECT_EQ(report().failed, 1);
}

TEST_F(CopyToPcTest, LongNamesThatCouldLeaveThePcFolderAreMadeSafe) {
  struct Case {
    std::u16string name;  // written into the entry's long name
    std::string pc_name;  // what the PC file is called
  };
  const std::vector<Case> cases = {{u"..", "__"},
                                   {u".", "_"},
                                   {u"../../x", ".._.._x"},
                                   {u"/etc/pwd", "_etc_pwd"},
                                   {u"a\u0001b\u001f", "a_b_"},
                                   {u"ok\u012Fname", "ok_name"}};
  std::vector<RecFile> files;
  for (std::size_t i = 0; i < cases.size(); ++i)
    files.push_back({"File" + std::to_string(i) + ".bin", "File" + std::to_string(i) + ".bin", 100 + i});
  make(files);
  std::vector<std::string> hostile;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // One long-name entry sits in front of the short entry: its characters become the name.
    const std::int32_t e = entry_of(files[i].name);
    std::uint8_t* lfn = vs->st().Dir_buf.data() + (e - 1) * 32;
    ASSERT_EQ(lfn[11], kAttrLfn);
    for (std::size_t j = 0; j < 13; ++j) {
      const std::uint16_t unit = j < cases[i].name.size() ? cases[i].name[j] : j == cases[i].name.size() ? 0 : 0xFFFF;
      st16(lfn + lfn_entry::char_at(j), unit);
    }
    hostile.push_back(to_utf8(std::string(cases[i].name.begin(), cases[i].name.end())));
  }
  vs->s().directory().list_pass(true);
  vs->select_rec(hostile);
  const auto outside_before = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
  vs->copy_to_pc();
  EXPECT_EQ(report().copied, static_cast<int>(cases.size()));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(same_bytes(slurp(pc + cases[i].pc_name), data[files[i].name])) << cases[i].pc_name;
    EXPECT_TRUE(has_note(notes(), "Nazwa zmieniona: " + cases[i].pc_name)) << cases[i].pc_name;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), outside_before);
  EXPECT_FALSE(fs::exists(dir + "x"));
  // Only the chosen files and the marker are in the PC folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(pc), fs::directory_iterator()), static_cast<long>(cases.size()) + 1);
}

TEST_F(CopyToPcTest, APcFolderPathOfMoreThan256CharactersIsUsedWhole) {
  make({{"Deep.txt", "Deep.txt", 4000}});
  std::string deep = pc;
  while (deep.size() <= 300) deep += std::string(60, 'd') + "/";
  fs::create_directories(deep);
  std::ofstream(deep + "marker.txt") << "x";
  vs->open_pc_files({deep + "marker.txt"});
  vs->select_rec({"Deep.txt"});
  vs->copy_to_pc();
  EXPECT_TRUE(same_bytes(slurp(deep + "Deep.txt"), data["Deep.txt"]));
  EXPECT_EQ(report().copied, 1);
}

// ">" as a function of list items and a folder: no selection, and a folder other than Pc_dir.
TEST_F(CopyToPcTest, CopyEntriesTakesItemsAndAFolderWithoutASelection) {
  make({{"Ab1.bin", "Ab1.bin", 3000}, {"Bc2.bin", "Bc2.bin", 5000}});
  const std::string other = dir + "other/";
  fs::create_directories(other);
  const std::string b = vs->form().item("ListBox1", vs->rec_item("Bc2.bin"));
  const std::string a = vs->form().item("ListBox1", vs->rec_item("Ab1.bin"));
  vs->s().copy_to_pc().copy_entries({b, a}, other);
  ASSERT_EQ(items().size(), 2u);
  EXPECT_EQ(items()[0].item, "Bc2.bin");
  EXPECT_EQ(items()[0].result, ItemResult::done);
  EXPECT_EQ(items()[0].stored_as, other + "Bc2.bin");
  EXPECT_EQ(items()[1].stored_as, other + "Ab1.bin");
  EXPECT_TRUE(same_bytes(slurp(other + "Bc2.bin"), data["Bc2.bin"]));
  EXPECT_TRUE(same_bytes(slurp(other + "Ab1.bin"), data["Ab1.bin"]));
  EXPECT_FALSE(fs::exists(pc + "Ab1.bin"));
}

TEST_F(CopyToPcTest, AbortStopsTheCopyBeforeTheNextFile) {
  make({{"Ab1.bin", "Ab1.bin", 3000}, {"Bc2.bin", "Bc2.bin", 3000}, {"Cd3.bin", "Cd3.bin", 3000}});
  // Pressed at the second pause: the one before the second file is taken up.
  int pumps = 0;
  vs->ui.on_process_messages = [&] {
    if (++pumps == 2) vs->s().dispatch("Button20Click");
  };
  vs->select_rec({"Ab1.bin", "Bc2.bin", "Cd3.bin"});
  vs->copy_to_pc();
  EXPECT_TRUE(same_bytes(slurp(pc + "Ab1.bin"), data["Ab1.bin"]));
  EXPECT_FALSE(fs::exists(pc + "Bc2.bin"));
  EXPECT_FALSE(fs::exists(pc + "Cd3.bin"));
}

// ABORT pressed while a long file comes in: the copy ends at its next chunk, not after the file;
// what came is kept as incomplete, and nothing more is asked of the recorder.
TEST_F(CopyToPcTest, AbortInsideAFileStopsAtTheNextChunkAndKeepsWhatCameAsIncomplete) {
  make({{"Long.bin", "Long.bin", 400000}, {"Next.bin", "Next.bin", 3000}});
  int pumps = 0;
  std::uint32_t requests_at_abort = 0;
  vs->ui.on_process_messages = [&] {
    if (++pumps != 3) return;  // the pause before Long.bin, then one inside it, then this one
    vs->s().dispatch("Button20Click");
    requests_at_abort = vs->recorder().sector_requests();
  };
  vs->select_rec({"Long.bin", "Next.bin"});
  vs->copy_to_pc();
  EXPECT_FALSE(fs::exists(pc + "Long.bin"));
  EXPECT_FALSE(fs::exists(pc + "Next.bin"));
  const std::string kept = slurp(pc + "Long.bin.incomplete");
  EXPECT_GT(kept.size(), 0u);
  EXPECT_LT(kept.size(), 400000u / 2);
  EXPECT_TRUE(same_bytes(kept, data["Long.bin"].substr(0, kept.size())));
  EXPECT_EQ(vs->recorder().sector_requests(), requests_at_abort);
  ASSERT_EQ(items().size(), 2u);
  EXPECT_EQ(items()[0].result, ItemResult::incomplete);
  EXPECT_EQ(items()[0].why.code, Why::get_aborted_in_file);
  EXPECT_EQ(items()[1].result, ItemResult::not_attempted);
  EXPECT_EQ(items()[1].why.code, Why::copy_aborted);
  EXPECT_EQ(names_in(pc), (std::set<std::string>{"marker.txt", "Long.bin.incomplete"}));
}

TEST_F(CopyToPcTest, ALinkFaultMarksTheFilesOfTheFailedChunkIncompleteAndNamesWhatWasNotAttempted) {
  // Five files side by side in clusters of 2 KiB, read in chunks of 24 clusters: the first chunk
  // holds Ab1.bin (2) and the start of Bc2.bin (22 of 30), the second the rest of Bc2.bin, Cd3.bin
  // (2) and the start of De4.bin (14 of 30), the third the rest of De4.bin and Ef5.bin. The second
  // chunk is the fault.
  struct Case {
    const char* what;
    std::function<emu::Faults(std::uint32_t at)> fault;
    Why why;
  };
  const std::vector<Case> cases = {
      {"the drive answers not ready", [](std::uint32_t at) { return emu::Faults{.not_ready_at = at}; },
       Why::get_drive_not_ready},
      {"the link goes down", [](std::uint32_t at) { return emu::Faults{.disconnect_at = at}; },
       Why::get_recorder_silent},
  };
  make({{"Ab1.bin", "Ab1.bin", 3000},
        {"Bc2.bin", "Bc2.bin", 60000},
        {"Cd3.bin", "Cd3.bin", 3000},
        {"De4.bin", "De4.bin", 60000},
        {"Ef5.bin", "Ef5.bin", 3000}});
  const std::vector<std::string> names{"Ab1.bin", "Bc2.bin", "Cd3.bin", "De4.bin", "Ef5.bin"};
  for (std::size_t i = 1; i < names.size(); ++i)
    ASSERT_EQ(image->chain_of(names[i]).front(), image->chain_of(names[i - 1]).back() + 1) << "not side by side";
  vs->select_rec(names);
  const std::uint32_t before = vs->recorder().sector_requests();
  for (const Case& c : cases) {
    fs::remove_all(pc);
    fs::create_directories(pc);
    std::ofstream(pc + "marker.txt") << "x";
    std::ofstream(pc + "Bc2.bin.incomplete") << "an older incomplete copy";
    start(c.fault(before + 2));
    vs->select_rec(names);
    vs->copy_to_pc();
    EXPECT_EQ(vs->ui.messages, std::vector<std::string>{"Byly zmiany na VEM-XXX - Odczytaj ponownie PCC/HDD !"})
        << c.what;
    EXPECT_TRUE(report().stopped) << c.what;
    EXPECT_EQ(report().copied, 1) << c.what;
    EXPECT_EQ(report().failed, 3) << c.what;
    EXPECT_TRUE(same_bytes(slurp(pc + "Ab1.bin"), data["Ab1.bin"])) << c.what;
    // No file under its own name for any file of the failed chunk: what came is kept under a name
    // that says so, from the file's start.
    EXPECT_TRUE(same_bytes(slurp(pc + "Bc2.bin.incomplete"), data["Bc2.bin"].substr(0, 22 * 2048))) << c.what;
    EXPECT_EQ(slurp(pc + "Cd3.bin.incomplete"), "") << c.what;
    EXPECT_EQ(slurp(pc + "De4.bin.incomplete"), "") << c.what;
    EXPECT_EQ(names_in(pc), (std::set<std::string>{"marker.txt", "Ab1.bin", "Bc2.bin.incomplete",
                                                   "Cd3.bin.incomplete", "De4.bin.incomplete"}))
        << c.what;
    ASSERT_EQ(items().size(), 5u) << c.what;
    EXPECT_EQ(items()[0].result, ItemResult::done);
    for (std::size_t i = 1; i <= 3; ++i) {
      EXPECT_EQ(items()[i].item, names[i]);
      EXPECT_EQ(items()[i].result, ItemResult::incomplete) << names[i];
      EXPECT_EQ(items()[i].why.code, c.why) << names[i];
    }
    EXPECT_EQ(items()[4].item, "Ef5.bin");
    EXPECT_EQ(items()[4].result, ItemResult::not_attempted);
    EXPECT_FALSE(vs->s().outcome().ok);
    EXPECT_EQ(vs->s().outcome().asked, 5u);
    EXPECT_EQ(vs->s().outcome().done, 1u);
    EXPECT_EQ(vs->s().outcome().failure, Reason(Why::copy_at, {w("Bc2.bin")}, Reason(c.why)));
  }
}

TEST_F(CopyToPcTest, AFullPcDiskLeavesNoFileUnderTheRecordingsNameAndNamesTheCause) {
  make({{"Big.bin", "Big.bin", 300000}, {"Small.bin", "Small.bin", 3000}});
  SmallFs disk("copy_to_pc_full", 128 * 1024);
  disk.limit_this_process();  // only where no file system of its own could be mounted
  fs::create_directories(disk.dir() + "pc");
  std::ofstream(disk.dir() + "pc/marker.txt") << "x";
  vs->open_pc_files({disk.dir() + "pc/marker.txt"});
  vs->select_rec({"Big.bin", "Small.bin"});
  vs->copy_to_pc();
  EXPECT_EQ(notes(), std::vector<std::string>{"Big.bin - blad zapisu na PC"});
  // The space Big.bin took is given back, so Small.bin still fits.
  EXPECT_EQ(names_in(disk.dir() + "pc"), (std::set<std::string>{"marker.txt", "Small.bin"}));
  EXPECT_TRUE(same_bytes(slurp(disk.dir() + "pc/Small.bin"), data["Small.bin"]));
  ASSERT_EQ(items().size(), 2u);
  EXPECT_EQ(items()[0].result, ItemResult::failed);
  EXPECT_EQ(items()[0].why, Reason(Why::get_pc_write_failed,
                                   {vem::pc(disk.mounted() ? "No space left on device" : "File too large")}));
  EXPECT_EQ(report().failed, 1);
  EXPECT_EQ(report().copied, 1);
  EXPECT_EQ(vs->pc_items(), (std::vector<std::string>{"marker.txt", "Small.bin"}));  // Big.bin is not there
}

// Every write of the file but the last fits: its tail stays in the file's buffer until the flush
// that ends the file, and only that flush finds the disk full. The truncated file never gets the
// recording's name and is not counted as copied.
TEST_F(CopyToPcTest, APcDiskFullOnlyAtTheFinalFlushLeavesNoTruncatedFileUnderTheName) {
  SmallFs disk("copy_to_pc_flush_full", 128 * 1024);
  fs::create_directories(disk.dir() + "pc");
  std::ofstream(disk.dir() + "pc/marker.txt") << "x";
  struct statvfs room {};
  ASSERT_EQ(::statvfs((disk.dir() + "pc").c_str(), &room), 0);
  const std::size_t fits = disk.mounted() ? room.f_bavail * room.f_bsize : 128 * 1024;
  make({{"Tail.bin", "Tail.bin", static_cast<std::uint32_t>(fits + 100)}});
  disk.limit_this_process();  // only where no file system of its own could be mounted
  vs->open_pc_files({disk.dir() + "pc/marker.txt"});
  vs->select_rec({"Tail.bin"});
  vs->copy_to_pc();
  EXPECT_EQ(names_in(disk.dir() + "pc"), std::set<std::string>{"marker.txt"});
  ASSERT_EQ(items().size(), 1u);
  EXPECT_EQ(items()[0].result, ItemResult::failed);
  EXPECT_EQ(items()[0].why.code, Why::get_pc_write_failed) << items()[0].why;
  EXPECT_EQ(report().copied, 0);
  EXPECT_FALSE(vs->s().outcome().ok);
}

TEST_F(CopyToPcTest, ADestinationThatIsNoFileOrInAFolderThatTakesNoFileIsRefusedWithItsReason) {
  make({{"Dir.bin", "Dir.bin", 700}, {"Dev.bin", "Dev.bin", 700}});
  fs::create_directories(pc + "Dir.bin");  // a folder where the file would go
  vs->ui.yes_no_cancel = {Answer::yes};
  vs->select_rec({"Dir.bin"});
  vs->copy_to_pc();
  ASSERT_EQ(items().size(), 1u);
  EXPECT_EQ(items()[0].why, Reason(Why::pc_path_not_a_file, {vem::pc(pc + "Dir.bin")}));
  EXPECT_TRUE(fs::is_directory(pc + "Dir.bin"));
  vs = std::make_unique<VolumeSession>(image->image());  // no PC folder: the save dialog chooses
  ASSERT_TRUE(vs->mount());
  vs->ui.save_answers = {std::string("/dev/null")};
  vs->select_rec({"Dev.bin"});
  vs->copy_to_pc();
  EXPECT_EQ(vs->form().text("Label1"), "Bledy  ");
  ASSERT_EQ(items().size(), 1u);
  EXPECT_EQ(items()[0].why, Reason(Why::pc_path_not_a_file, {vem::pc("/dev/null")}));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(report().failed, 1);
}

TEST_F(CopyToPcTest, LinksAreNeverWrittenThrough) {
  // Each case puts a link where a recorder file would go; the file outside the PC folder that
  // it points at must stay as it is, whatever the answer.
  struct Case {
    const char* what;
    bool dangling;
    Answer answer;
    bool replaced;  // the link itself gave way to the copied file
  };
  const std::vector<Case> cases = {
      {"a link to a file outside, Yes", false, Answer::yes, true},
      {"a link that leads nowhere, Yes", true, Answer::yes, true},
      {"a link to a file outside, Cancel", false, Answer::cancel, false},
      {"a link that leads nowhere, Cancel", true, Answer::cancel, false},
  };
  make({{"Song.wav", "Song.wav", 5000}});
  const std::string outside = dir + "outside.wav";
  for (const Case& c : cases) {
    fs::remove(outside);
    fs::remove(pc + "Song.wav");
    if (!c.dangling) std::ofstream(outside) << "outside";
    fs::create_symlink(outside, pc + "Song.wav");
    vs->ui.questions.clear();
    vs->ui.yes_no_cancel = {c.answer};
    vs->select_rec({"Song.wav"});
    vs->copy_to_pc();
    EXPECT_EQ(vs->ui.questions.size(), 1u) << c.what << ": a link is a name taken";
    if (c.dangling) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(outside))) << c.what;
    } else {
      EXPECT_EQ(slurp(outside), "outside") << c.what;
    }
    EXPECT_EQ(fs::is_symlink(pc + "Song.wav"), !c.replaced) << c.what;
    if (c.replaced) {
      EXPECT_TRUE(same_bytes(slurp(pc + "Song.wav"), data["Song.wav"])) << c.what;
    }
    EXPECT_EQ(report().copied, c.replaced ? 1 : 0) << c.what;
  }
}

}  // namespace
}  // namespace vem::test
