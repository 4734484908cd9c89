// "<" onto volumes made by mkfs.fat: after every copy fsck.fat finds nothing wrong, mcopy reads
// every file back byte for byte under its long name, and mdir shows the PC file's time.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>

#include "base/clock.h"
#include "base/cp1250.h"
#include "exchange/copy_to_rec.h"
#include "fat/volume.h"
#include "support/mtools.h"
#include "support/tool_card_test.h"
#include "support/tools.h"
#include "support/volume_session.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

// The modification time every PC file gets: an odd second, which the volume keeps to two.
std::time_t pc_time() {
  std::tm t = local_time(2021, 6, 15, 13, 45, 27);
  return std::mktime(&t);
}

struct PcFileSpec {
  std::string name;  // UTF-8
  std::size_t size;
};

class CopyToRecTest : public ToolCardTest {
 protected:
  // Makes the PC files (their time pc_time()), chooses them with Open Files, selects them all.
  void choose(const std::vector<PcFileSpec>& files) {
    std::vector<std::string> paths;
    for (const PcFileSpec& f : files) {
      data[f.name] = make_pc_file(pc + f.name, f.size, static_cast<unsigned>(data.size() + 1));
      const timespec times[2] = {{pc_time(), 0}, {pc_time(), 0}};
      ::utimensat(AT_FDCWD, (pc + f.name).c_str(), times, 0);
      paths.push_back(pc + f.name);
    }
    vs->open_pc_files(paths);
    vs->select_pc();
  }
  const CopyReport& report() { return vs->s().copy_to_rec().report(); }
  std::vector<std::string> notes() {
    std::vector<std::string> out;
    for (const Reason& n : report().notes) out.push_back(to_utf8(n.text()));
    return out;
  }
  // fsck.fat finds nothing but, for each of the empty files (their paths on the volume, "/A.TXT"),
  // the one cluster they keep.
  void expect_clean(const std::vector<std::string>& empty_files = {}) {
    std::vector<std::string> expected;
    for (const std::string& f : empty_files)
      expected.insert(expected.end(), {f, "  File size is 0 bytes, cluster chain length is > 0 bytes.",
                                       "  Truncating file to 0 bytes."});
    if (!expected.empty()) expected.push_back("Leaving filesystem unchanged.");
    EXPECT_EQ(vol->fsck_remarks(), expected);
  }
  // The recorder file `path` holds `bytes` for mcopy, with the PC file's time to two seconds.
  void expect_file(const std::string& path, const std::string& bytes) {
    std::int64_t mtime = 0;
    const auto got = vol->get(path, &mtime);
    ASSERT_TRUE(got.has_value()) << path;
    EXPECT_TRUE(same_bytes(*got, bytes)) << path;
    EXPECT_LE(std::abs(mtime - static_cast<std::int64_t>(pc_time())), 2) << path;
  }

  std::map<std::string, std::string> data;
};

TEST_F(CopyToRecTest, EverySizeAndNameReadsBackWholeIntoTheRootAndASubdirectory) {
  constexpr std::size_t kCluster = 2048;
  const std::string n26 = "Nagranie z próby nr 12.wav", n64 = std::string(60, 'x') + ".dat";
  const std::string n70 = std::string(66, 'y') + ".wav";
  const std::vector<PcFileSpec> files = {
      {"Pusty.txt", 0},          {"a.bin", 1},           {"SONG.WAV", 511},
      {"Zażółć gęślą.txt", 512}, {"abcdefghijklm", 513}, {n26, kCluster - 1},
      {n64, kCluster},           {n70, kCluster + 1},    {"Nagranie próby.pcm", 3 * 1024 * 1024 + 7}};
  make();
  ASSERT_TRUE(vol->mkdir("NAGRANIA"));
  for (const std::string& target : {std::string(), std::string("NAGRANIA")}) {
    mount();
    if (!target.empty()) {
      ASSERT_TRUE(vs->enter(target));
    }
    data.clear();
    fs::remove_all(pc);
    fs::create_directories(pc);
    choose(files);
    vs->copy_to_rec();
    EXPECT_EQ(report().copied, static_cast<int>(files.size())) << target;
    EXPECT_EQ(report().failed, 0) << target;
    EXPECT_EQ(vs->form().position("ProgressBar2"), 100);
    for (const PcFileSpec& f : files) {
      const std::string stored = f.name == n70 ? n70.substr(0, 64) : f.name;  // five pieces hold 64
      expect_file((target.empty() ? "" : target + "/") + stored, data[f.name]);
    }
  }
  expect_clean({"/Pusty.txt", "/NAGRANIA/Pusty.txt"});

  // And back: ">" of the subdirectory's files into another PC folder gives the same bytes (an
  // empty file makes no PC file).
  const std::string back = dir + "back/";
  fs::create_directories(back);
  std::ofstream(back + "marker") << "x";
  vs->open_pc_files({back + "marker"});
  std::vector<std::string> stored;
  for (const PcFileSpec& f : files) stored.push_back(f.name == n70 ? n70.substr(0, 64) : f.name);
  vs->select_rec(stored);
  vs->copy_to_pc();
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].size == 0) {
      EXPECT_FALSE(fs::exists(back + stored[i]));
    } else {
      EXPECT_TRUE(same_bytes(slurp(back + stored[i]), data[files[i].name])) << stored[i];
    }
  }
  // mdir shows the time; an upper-case 8.3 name has no long name, a lower-case one has.
  const std::string listing = vol->mdir("").output;
  EXPECT_TRUE(std::regex_search(listing, std::regex("SONG +WAV +511 2021-06-15 +13:45 *\n"))) << listing;
  EXPECT_TRUE(std::regex_search(listing, std::regex("A +BIN +1 2021-06-15 +13:45 +a\\.bin"))) << listing;
}

TEST_F(CopyToRecTest, AnExistingNameIsReplacedOrANewOneDerivedAsTheAnswersSay) {
  struct Case {
    const char* what;
    std::string pc_name;
    std::vector<std::string> existing;  // on the volume before
    std::vector<Answer> answers;
    std::vector<std::string> asked;  // the names the questions are about
    std::string written_as;          // "" nothing written
  };
  const std::vector<Case> cases = {
      {"Yes replaces", "song.wav", {"song.wav"}, {Answer::yes}, {"song.wav"}, "song.wav"},
      {"No derives songB", "song.wav", {"song.wav"}, {Answer::no}, {"song.wav"}, "songB.wav"},
      {"No, No: songC",
       "song.wav",
       {"song.wav", "songB.wav"},
       {Answer::no, Answer::no},
       {"song.wav", "songB.wav"},
       "songC.wav"},
      {"No, then Yes replaces songB",
       "song.wav",
       {"song.wav", "songB.wav"},
       {Answer::no, Answer::yes},
       {"song.wav", "songB.wav"},
       "songB.wav"},
      {"Cancel leaves it out", "song.wav", {"song.wav"}, {Answer::cancel}, {"song.wav"}, ""},
      {"a short name is padded first", "a.b", {"a.b"}, {Answer::no}, {"a.b"}, "a.b B_ _ "},
      {"an 8.3 entry meets the same name in other letters",
       "Readme.txt",
       {"README.TXT"},
       {Answer::yes},
       {"Readme.txt"},
       "Readme.txt"},
  };
  for (const Case& c : cases) {
    make();
    for (const std::string& e : c.existing) ASSERT_TRUE(vol->put(e, 100)) << e;
    mount();
    data.clear();
    choose({{c.pc_name, 3000}});
    vs->ui.yes_no_cancel.assign(c.answers.begin(), c.answers.end());
    vs->copy_to_rec();
    std::vector<std::string> asked;
    for (const auto& q : vs->ui.questions) {
      EXPECT_EQ(q.title, "Overwrite");
      asked.push_back(to_utf8(q.text));
    }
    std::vector<std::string> want;
    for (const std::string& n : c.asked) want.push_back(n + " istnieje, NADPISAĆ ?");
    EXPECT_EQ(asked, want) << c.what;
    if (!c.written_as.empty()) expect_file(c.written_as, data[c.pc_name]);
    // The names that were there are there once each, holding the new bytes only where replaced.
    const std::string listing = vol->mdir("").output;
    for (const std::string& e : c.existing) {
      const auto got = vol->get(e);
      ASSERT_TRUE(got.has_value()) << c.what << ": " << e;
      const bool replaced =
          c.written_as.size() == e.size() && compare_text_nocase(from_utf8(c.written_as), from_utf8(e)) == 0;
      EXPECT_EQ(*got == data[c.pc_name], replaced) << c.what << ": " << e;
    }
    EXPECT_EQ(report().copied, c.written_as.empty() ? 0 : 1) << c.what;
    EXPECT_EQ(report().skipped, c.written_as.empty() ? 1 : 0) << c.what;
    expect_clean();
  }
}

// The command line and the folder choose beforehand: nothing is asked, and the choice acts as
// the window's answer to every question would.
TEST_F(CopyToRecTest, AChoiceGivenBeforehandActsWithoutAQuestion) {
  struct Case {
    Clash clash;
    std::string written_as;  // "" nothing written
  };
  const Case cases[] = {{Clash::overwrite, "song.wav"}, {Clash::rename, "songC.wav"}, {Clash::skip, ""}};
  for (const Case& c : cases) {
    make();
    for (const char* e : {"song.wav", "songB.wav"}) ASSERT_TRUE(vol->put(e, 100)) << e;
    mount();
    data["song.wav"] = make_pc_file(pc + "song.wav", 3000, 5);
    vs->s().run("put", [&] { vs->s().copy_to_rec().put_files({pc + "song.wav"}, c.clash); });
    EXPECT_TRUE(vs->ui.questions.empty()) << c.written_as;
    if (!c.written_as.empty()) {
      EXPECT_TRUE(same_bytes(*vol->get(c.written_as), data["song.wav"])) << c.written_as;
    }
    EXPECT_EQ(vol->get("songB.wav")->size(), 100u);
    EXPECT_EQ(vol->get("song.wav")->size(), c.clash == Clash::overwrite ? 3000u : 100u);
    ASSERT_EQ(vs->s().outcome().items.size(), 1u);
    EXPECT_EQ(vs->s().outcome().items[0].result, c.written_as.empty() ? ItemResult::skipped : ItemResult::done);
    expect_clean();
  }
}

TEST_F(CopyToRecTest, NothingIsMadeWhenNoNameCanBeHadAndTheUserIsTold) {
  struct Case {
    const char* what;
    std::string pc_name;
    std::function<void(ToolVolume&)> fill;
    std::vector<Answer> answers;
    std::string note;
  };
  const std::vector<Case> cases = {
      {"all 18 derived names are taken", "song.wav",
       [](ToolVolume& v) {
         ASSERT_TRUE(v.put("song.wav", 10));
         for (char l = 'B'; l <= 'S'; ++l) ASSERT_TRUE(v.put(std::string("song") + l + ".wav", 10));
       },
       std::vector<Answer>(19, Answer::no), "song.wav - brak wolnej nazwy"},
      {"Yes, but a directory that is not empty is not deleted",
       "Nagrania",
       [](ToolVolume& v) {
         ASSERT_TRUE(v.mkdir("Nagrania"));
         ASSERT_TRUE(v.put("Nagrania/inside.wav", 10));
       },
       {Answer::yes},
       "Nagrania - nie mozna zastapic"},
  };
  for (const Case& c : cases) {
    make();
    c.fill(*vol);
    const std::string before = vol->mdir("").output;
    mount();
    choose({{c.pc_name, 5000}});
    vs->ui.yes_no_cancel.assign(c.answers.begin(), c.answers.end());
    vs->copy_to_rec();
    EXPECT_EQ(vs->ui.questions.size(), c.answers.size()) << c.what;
    EXPECT_EQ(notes(), std::vector<std::string>{c.note}) << c.what;
    EXPECT_EQ(report().failed, 1) << c.what;
    EXPECT_EQ(vol->mdir("").output, before) << c.what;
    expect_clean();
  }
}

TEST_F(CopyToRecTest, AFullVolumeStopsTheCopyOnceAndGivesBackTheClustersOfTheUnfinishedFile) {
  make(4400, 1);  // about 2.1 MB of 512-byte clusters
  mount();
  const std::uint16_t free_before = vs->s().allocation().Szukaj_wolne_klaustry();
  choose({{"A first.bin", 1000000}, {"B too big.bin", 1500000}, {"C after.bin", 100}});
  vs->copy_to_rec();
  EXPECT_EQ(vs->ui.messages, std::vector<std::string>{"Brak wolnych klaustrow !"});
  EXPECT_EQ(notes(), std::vector<std::string>{"B too big.bin - brak wolnych klaustrow"});
  EXPECT_EQ(report().copied, 1);
  EXPECT_EQ(report().failed, 1);
  expect_file("A first.bin", data["A first.bin"]);
  EXPECT_FALSE(vol->get("B too big.bin").has_value());
  EXPECT_FALSE(vol->get("C after.bin").has_value());  // the copy ends with the full volume
  // Fat_buf marks what the drive's FAT marks: the first file's clusters, nothing of the second.
  const std::uint16_t free_after = vs->s().allocation().Szukaj_wolne_klaustry();
  EXPECT_EQ(free_before - free_after, 1000000 / 512 + 1);
  VolumeSession fresh(vol->image());
  ASSERT_TRUE(fresh.mount());
  EXPECT_EQ(fresh.s().allocation().Szukaj_wolne_klaustry(), free_after);
  EXPECT_EQ(vs->form().text("Label21"), fresh.form().text("Label21"));
  expect_clean();
}

TEST_F(CopyToRecTest, AFullRootSkipsShortNamesOneByOneAndStopsAtALongName) {
  make();
  std::vector<std::string> fillers;
  for (int i = 0; i < 1023; ++i) {  // 1024 root entries: one stays free
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.BIN", i);
    fillers.push_back(dir + name);
    make_pc_file(fillers.back(), 1, 0);
  }
  ASSERT_TRUE(vol->put_files(fillers, ""));
  mount();
  choose({{"A1.TXT", 10}, {"A2.TXT", 20}, {"B long name.txt", 30}, {"C3.TXT", 40}});
  vs->copy_to_rec();
  EXPECT_EQ(notes(), (std::vector<std::string>{"A2.TXT - brak miejsca w katalogu",
                                               "B long name.txt - brak miejsca w katalogu"}));
  EXPECT_EQ(report().copied, 1);
  EXPECT_EQ(report().failed, 2);
  EXPECT_EQ(vs->st().sec.Fs_error, 1);  // C3.TXT is not tried
  // The volume has room: the directory is what is full.
  const std::vector<ItemReport>& items = vs->s().outcome().items;
  ASSERT_EQ(items.size(), 4u);
  for (std::size_t i = 1; i < items.size(); ++i) {
    EXPECT_TRUE(items[i].why.code == Why::put_dir_full || items[i].why.code == Why::put_not_attempted_dir_full)
        << items[i].item << ": " << items[i].why;
  }
  EXPECT_FALSE(vs->s().outcome().ok);
  expect_file("A1.TXT", data["A1.TXT"]);
  expect_clean();
}

TEST_F(CopyToRecTest, FragmentedFreeSpaceIsFilledInAscendingOrder) {
  make();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(vol->put("F" + std::to_string(i) + ".BIN", 4096));  // two clusters each
  for (int i = 0; i < 20; i += 2) ASSERT_EQ(vol->sh("mdel " + vol->on("F" + std::to_string(i) + ".BIN")).code, 0);
  mount();
  choose({{"Fragmented.bin", 30000}});  // 15 clusters into holes of two
  vs->copy_to_rec();
  expect_file("Fragmented.bin", data["Fragmented.bin"]);
  const std::vector<std::uint32_t> chain = vol->chain_of("Fragmented.bin");
  ASSERT_EQ(chain.size(), 15u);
  EXPECT_TRUE(std::is_sorted(chain.begin(), chain.end()));
  EXPECT_EQ(chain.back() - chain.front(), 28u);  // 7 holes and a half, with the files between
  expect_clean();
}

TEST_F(CopyToRecTest, AFailedSectorWriteStopsAtOnceAndLeavesTheVolumeAsItWas) {
  struct Case {
    const char* what;
    emu::Faults faults;  // at the Nth sector request after the mount
    bool timeout;
  };
  make();
  ASSERT_TRUE(vol->put("keep.bin", 5000));
  mount();
  const std::uint32_t after_mount = vs->recorder().sector_requests();
  // The 3rd write request lands inside the file's data (each carries 96 sectors at most).
  const std::uint32_t n = after_mount + 3;
  const std::vector<Case> cases = {{"recorder refuses (NOT_ACK)", {.wrong_reply_at = n}, false},
                                   {"no reply (timeout)", {.missing_reply_at = n}, true},
                                   {"drive not ready", {.not_ready_at = n}, false}};
  for (const Case& c : cases) {
    const std::string before = vol->mdir("").output;
    mount(c.faults);
    data.clear();
    choose({{"Lost.bin", 200000}, {"Next.bin", 100}});
    const std::uint16_t free_before = vs->s().allocation().Szukaj_wolne_klaustry();
    vs->copy_to_rec();
    EXPECT_TRUE(report().stopped) << c.what;
    EXPECT_EQ(notes(), std::vector<std::string>{"Lost.bin - blad zapisu"}) << c.what;
    EXPECT_EQ(vs->ui.messages, std::vector<std::string>{"Byly zmiany na VEM-XXX - Odczytaj ponownie PCC/HDD !"})
        << c.what;
    EXPECT_EQ(vs->s().allocation().Szukaj_wolne_klaustry(), free_before) << c.what;
    EXPECT_EQ(vs->st().sec.Batch_open, 0u) << c.what;
    EXPECT_EQ(vol->mdir("").output, before) << c.what;
    expect_clean();
  }
}

TEST_F(CopyToRecTest, APcNameWithoutAWindows1250FormIsStoredWithUnderscoresAndReadFromItsRealFile) {
  make();
  mount();
  choose({{"Ωmega 日本.wav", 5000}});
  EXPECT_EQ(vs->pc_items(), std::vector<std::string>{"_mega __.wav"});  // the name as the core sees it
  vs->copy_to_rec();
  EXPECT_EQ(report().copied, 1);
  expect_file("_mega __.wav", data["Ωmega 日本.wav"]);
  expect_clean();
}

TEST_F(CopyToRecTest, APcFileGoneSinceItWasListedIsSkippedWithAText) {
  make();
  mount();
  choose({{"Gone.bin", 100}, {"Here.bin", 200}});
  fs::remove(pc + "Gone.bin");
  vs->copy_to_rec();
  EXPECT_EQ(notes(), std::vector<std::string>{"Gone.bin - nie mozna otworzyc"});
  EXPECT_EQ(report().copied, 1);
  expect_file("Here.bin", data["Here.bin"]);
  EXPECT_FALSE(vol->get("Gone.bin").has_value());
  expect_clean();
}

// "<" as a function of PC paths: no Open Files, no selection; the items come back in the order
// given, each with its result and the name it is stored under.
TEST_F(CopyToRecTest, PutFilesTakesPathsWithoutThePcList) {
  make();
  mount();
  data["Druga.bin"] = make_pc_file(pc + "Druga.bin", 3000, 7);
  data["Pierwsza.bin"] = make_pc_file(pc + "Pierwsza.bin", 5000, 8);
  bool listed_again = false;
  vs->s().run("put", [&] {
    listed_again = vs->s().copy_to_rec().put_files({pc + "Druga.bin", pc + "Pierwsza.bin", pc + "Brak.bin"});
  });
  EXPECT_TRUE(listed_again);
  EXPECT_EQ(vs->s().outcome().handler, "put");  // a record of its own
  EXPECT_EQ(vs->s().outcome().asked, 3u);
  EXPECT_EQ(vs->s().outcome().done, 2u);
  const std::vector<ItemReport>& items = vs->s().outcome().items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].item, "Druga.bin");
  EXPECT_EQ(items[0].result, ItemResult::done);
  EXPECT_EQ(items[0].stored_as, "Druga.bin");
  EXPECT_EQ(items[1].item, "Pierwsza.bin");
  EXPECT_EQ(items[1].result, ItemResult::done);
  EXPECT_EQ(items[2].result, ItemResult::failed);
  EXPECT_EQ(items[2].why.code, Why::pc_file_unopenable);
  EXPECT_EQ(vs->form().item_count("ListBox2"), 0);
  EXPECT_TRUE(same_bytes(*vol->get("Druga.bin"), data["Druga.bin"]));
  EXPECT_TRUE(same_bytes(*vol->get("Pierwsza.bin"), data["Pierwsza.bin"]));
  EXPECT_GE(vs->rec_item("Pierwsza.bin"), 0);  // the list was read again
  expect_clean();
}

TEST_F(CopyToRecTest, AbortStopsBeforeTheNextFileAndTheListIsReadAgain) {
  make();
  mount();
  choose({{"A.bin", 3000}, {"B.bin", 3000}});
  // Pressed once the first file's data is out: the pause before the second.
  vs->ui.on_process_messages = [&] {
    if (vs->s().copy_to_rec().bytes_written() == 3000) vs->s().dispatch("Button20Click");
  };
  vs->copy_to_rec();
  expect_file("A.bin", data["A.bin"]);
  EXPECT_FALSE(vol->get("B.bin").has_value());
  EXPECT_GE(vs->rec_item("A.bin"), 0);  // the list shows the directory as it now is
  expect_clean();
}

// ABORT pressed while a long file goes out: the copy ends at its next cluster, the file is left
// unlisted with its clusters free (as a link that stopped there leaves it), and the next file is
// not begun.
TEST_F(CopyToRecTest, AbortInsideAFileLeavesItUnlistedAndItsClustersFree) {
  make();
  mount();
  const std::uint32_t free_before = vs->s().allocation().free_kib();
  choose({{"Long.bin", 400000}, {"Next.bin", 3000}});
  int pumps = 0;
  vs->ui.on_process_messages = [&] {
    if (++pumps == 4) vs->s().dispatch("Button20Click");  // inside Long.bin, two clusters in
  };
  vs->copy_to_rec();
  EXPECT_FALSE(vol->get("Long.bin").has_value());
  EXPECT_FALSE(vol->get("Next.bin").has_value());
  ASSERT_EQ(report().files.size(), 0u);
  const std::vector<ItemReport>& items = vs->s().outcome().items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].result, ItemResult::failed);
  EXPECT_EQ(items[0].why.code, Why::put_aborted_in_file);
  EXPECT_EQ(items[1].result, ItemResult::skipped);
  EXPECT_EQ(vs->s().allocation().free_kib(), free_before);
  expect_clean();  // not even lost clusters
}

TEST_F(CopyToRecTest, PcTimesOutsideTheYearsAnEntryHoldsAreHeldToItsFirstAndLastDay) {
  make();
  mount();
  choose({{"Old.txt", 10}, {"Late.txt", 10}});
  struct Case {
    std::string name;
    int year;
    std::string shown;  // as mdir shows the entry's time
  };
  for (const Case& c : {Case{"Old.txt", 1975, "1980-01-01 +0:00"}, Case{"Late.txt", 2120, "2107-12-31 +23:59"}}) {
    std::tm t{};
    t.tm_year = c.year - 1900;
    t.tm_mon = 5;
    t.tm_mday = 1;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    const timespec times[2] = {{std::mktime(&t), 0}, {std::mktime(&t), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (pc + c.name).c_str(), times, 0), 0);
  }
  vs->copy_to_rec();
  const std::string listing = vol->mdir("").output;
  EXPECT_TRUE(std::regex_search(listing, std::regex("10 1980-01-01 +0:00 +Old\\.txt"))) << listing;
  EXPECT_TRUE(std::regex_search(listing, std::regex("10 2107-12-31 +23:59 +Late\\.txt"))) << listing;
  expect_clean();
}

TEST_F(CopyToRecTest, ProgressOfABigFileRisesToAHundredWithoutWrapping) {
  make(120000, 8);
  mount();
  choose({{"Big.pcm", 48u << 20}});  // bytes x 100 passes 32 bits at 43 MB
  std::vector<int> positions;
  vs->form().observe([&](std::string_view control) {
    if (control == "ProgressBar2") positions.push_back(vs->form().position("ProgressBar2"));
  });
  vs->copy_to_rec();
  ASSERT_FALSE(positions.empty());
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(positions.back(), 100);
  expect_file("Big.pcm", data["Big.pcm"]);
}

}  // namespace
}  // namespace vem::test
