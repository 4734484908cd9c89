// vemctl on a card whose names compare equal: "Song.wav", "SONG.WAV" and "song.wav", and two
// entries "DUP.TXT", each with bytes of its own. Every command acts on the entry it names or
// lists, never on the first one whose name compares equal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "support/fat_image.h"
#include "support/mtools.h"
#include "support/tools.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

// One root entry to lay on the card, with what the tests expect to see of it. alias11 is the raw
// name field, blank-padded to 11 characters and without a dot; shown_alias is the same name with
// the dot.
struct CardFile {
  std::string long_name;  // empty: the entry has its 8.3 name alone
  std::string alias11;
  std::string shown_alias;  // as ls -l shows the 8.3 name
  // First cluster of the file, which runs on through consecutive clusters. A file has to start
  // past the last cluster of the one before it: 700 bytes from cluster 3 take 3 and 4, so the next
  // starts at 5.
  std::uint16_t cluster;
  std::uint32_t size;
};

// In directory order. SONG.WAV's entry lies between the two long names that compare equal to it.
const std::vector<CardFile>& card_files() {
  // The tests name files by their index here and rm's expected slots follow from this order, so a
  // new entry belongs at the end unless those numbers are changed too.
  static const std::vector<CardFile> files = {
      {"Song.wav", "SONG~1  WAV", "SONG~1.WAV", 3, 700},  // two clusters
      {"", "SONG    WAV", "SONG.WAV", 5, 300},
      {"song.wav", "SONG~2  WAV", "SONG~2.WAV", 6, 1000},
      {"", "DUP     TXT", "DUP.TXT", 8, 100},
      {"", "DUP     TXT", "DUP.TXT", 9, 200},
  };
  return files;
}

// Content of file n: numbered lines that carry the entry's index, so two files differ from their
// first line on. The loop runs until the text is long enough and the resize cuts the last line:
// for file 3, seven lines of 15 characters make 105, cut to 100.
std::string bytes_of(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; s.size() < card_files()[n].size; ++i)
    s += "entry " + std::to_string(n) + " byte " + std::to_string(i) + "\n";
  s.resize(card_files()[n].size);
  return s;
}

// Builds a card holding card_files() and an empty PC folder beside it. SetUp lays out everything
// from the start, so a test may call it again to get an untouched card back.
class VemctlEqualNames : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    FatImage img(dir + "card.img", 30000);
    // One sector per cluster makes a cluster 512 bytes, which the chain lengths and the padding
    // below count on.
    img.add(0, {.lba = 63, .sectors = 20000, .sec_per_clus = 1});
    img.root_entries(entries([](DirWriter& w) {
      for (const CardFile& f : card_files()) {
        // A file with a long name takes two slots here, one for the name and one for its 8.3
        // entry, since a long-name slot holds 13 characters. The others take one slot.
        if (f.long_name.empty()) {
          w.put(short_entry(f.alias11, 0x20, f.cluster, f.size));
        } else {
          w.named(f.long_name, f.alias11, 0x20, f.cluster, f.size);
        }
      }
    }));
    for (std::size_t n = 0; n < card_files().size(); ++n) {
      const CardFile& f = card_files()[n];
      // Rounded up to whole clusters: 700 bytes give (700 + 511) / 512 = 2, and 300 give 1.
      const std::uint32_t clusters = (f.size + 511) / 512;
      std::vector<std::uint32_t> chain;
      for (std::uint32_t k = 0; k < clusters; ++k) chain.push_back(f.cluster + k);
      img.chain(chain);
      const std::string bytes = bytes_of(n);
      std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
      // Zeros fill the last cluster, so 700 bytes become 1024.
      data.resize(clusters * 512, 0);
      // The chain is contiguous, so one write from its first cluster lays down the whole file.
      img.write(img.cluster_lba(f.cluster), data);
    }
    root = img.root();
    card = img.path();
    pc = dir + "pc/";
    fs::create_directories(pc);
  }
  // The arguments go into the command line as they are; a name with blanks or a wildcard has to be
  // quoted by the caller.
  Outcome vemctl(const std::string& args) { return run(bin("vemctl") + " --device " + q("emu:" + card) + " " + args); }
  // The first byte of each root slot the card's files use.
  std::vector<std::uint8_t> first_bytes() const {
    std::ifstream in(card, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(root) * 512);
    std::vector<std::uint8_t> out;
    char e[32];
    // Sixteen entries of 32 bytes are one sector of the root, of which the files take the first
    // seven. The first byte of an entry is where FAT marks it deleted, with 0xE5.
    for (int i = 0; i < 16 && in.read(e, 32); ++i) out.push_back(static_cast<std::uint8_t>(e[0]));
    return out;
  }
  // Name and content of what lies in the PC folder, so that one comparison catches a missing file,
  // an extra one, a wrong name and wrong bytes.
  std::map<std::string, std::string> pc_files() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(pc)) out[e.path().filename().string()] = slurp(e.path().string());
    return out;
  }

  std::string dir, card, pc;
  // Sector number of the root directory on the image, set by SetUp.
  std::uint32_t root = 0;
};

TEST_F(VemctlEqualNames, GetOfANameCopiesTheEntryOfThatNameWithTheVerify) {
  // An exact spelling picks its own entry. "sOnG.WaV" matches none exactly and falls to the first
  // that compares equal, file 0. An alias finds its file too, which then arrives under its long
  // name.
  const struct {
    std::string name;
    std::size_t file;
  } cases[] = {{"SONG.WAV", 1}, {"Song.wav", 0}, {"song.wav", 2}, {"sOnG.WaV", 0}, {"SONG~2.WAV", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, as the check below expects one file and no leftover of the case
    // before.
    fs::remove_all(pc);
    fs::create_directories(pc);
    const Outcome r = vemctl("--verify get " + q(c.name) + " " + q(pc));
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("1 copied, 0 skipped, 0 failed, 1 verified"), std::string::npos) << r.output;
    // SONG.WAV is the one file without a long name among these cases; a case for DUP.TXT would
    // need shown_alias here.
    const std::string stored = card_files()[c.file].long_name.empty() ? "SONG.WAV" : card_files()[c.file].long_name;
    EXPECT_EQ(pc_files(), (std::map<std::string, std::string>{{stored, bytes_of(c.file)}}));
  }
}

TEST_F(VemctlEqualNames, AWildcardCopiesEveryEntryAndASecondOfOneNameUnderADerivedName) {
  for (const std::string get : {"get", "get -r"}) {
    SCOPED_TRACE(get);
    fs::remove_all(pc);
    fs::create_directories(pc);
    // The single quotes keep the shell from expanding the star, so vemctl receives it.
    const Outcome r = vemctl("--verify " + get + " '*' " + q(pc));
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("5 copied, 0 skipped, 0 failed, 5 verified"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("DUPB.TXT"), std::string::npos) << "the derived name is told: " << r.output;
    const std::map<std::string, std::string> got = pc_files();
    // Contents are compared apart from names, and as multisets, so an entry copied twice in place
    // of another fails.
    std::multiset<std::string> want, have;
    for (std::size_t n = 0; n < card_files().size(); ++n) want.insert(bytes_of(n));
    for (const auto& [name, bytes] : got) have.insert(bytes);
    EXPECT_EQ(have, want);
    // The names differing in case alone must be five separate files, which takes a PC file system
    // that tells case apart.
    EXPECT_EQ(got.count("Song.wav") + got.count("SONG.WAV") + got.count("song.wav") + got.count("DUP.TXT") +
                  got.count("DUPB.TXT"),
              5u);
    EXPECT_EQ(got.at("SONG.WAV"), bytes_of(1));
    // Which of the two equal entries gets the derived name is left open; together they must hold
    // both contents.
    EXPECT_EQ(std::set<std::string>({got.at("DUP.TXT"), got.at("DUPB.TXT")}),
              std::set<std::string>({bytes_of(3), bytes_of(4)}));
  }
}

TEST_F(VemctlEqualNames, LsLongShowsEachEntrysOwnAliasAndSize) {
  const Outcome r = vemctl("ls -l");
  ASSERT_EQ(r.code, 0) << r.output;
  // Five attribute letters, size, date, time, 8.3 name, then the full name after at least two
  // blanks. The groups are 1 size, 2 alias and 3 name.
  static const std::regex line(R"(^[-dv][-r][-h][-s][-a] +([0-9]+)  [0-9-]{10} [0-9:]{8}  (\S+) {2,}(.+)$)");
  std::multiset<std::string> shown, want;
  std::istringstream in(r.output);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    // Lines of another form are passed over, so an entry line that is malformed shows as missing
    // from the set. The first file gives "SONG~1.WAV 700 Song.wav".
    if (std::regex_match(l, m, line)) shown.insert(std::string(m[2]) + " " + std::string(m[1]) + " " + std::string(m[3]));
  }
  for (const CardFile& f : card_files())
    want.insert(f.shown_alias + " " + std::to_string(f.size) + " " + (f.long_name.empty() ? f.shown_alias : f.long_name));
  EXPECT_EQ(shown, want) << r.output;
}

TEST_F(VemctlEqualNames, RmOfANameDeletesTheEntryOfThatNameAlone) {
  // Slots: Song.wav's long name and entry 0-1, SONG.WAV 2, song.wav 3-4, DUP.TXT 5 and 6.
  const struct {
    std::string name;
    std::set<int> gone;
  } cases[] = {{"SONG.WAV", {2}}, {"song.wav", {3, 4}}, {"Song.wav", {0, 1}}, {"DUP.TXT", {5}}};
  // Taken from the card the fixture has just built. It holds for all the cases, because SetUp
  // writes the same entries each time.
  const std::vector<std::uint8_t> before = first_bytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new card for each case, or the slots deleted by the case before would still read 0xE5.
    SetUp();
    const Outcome r = vemctl("rm " + q(c.name));
    EXPECT_EQ(r.code, 0) << r.output;
    const std::vector<std::uint8_t> after = first_bytes();
    // The long-name slot must go with its entry, as slots 3 and 4 do for song.wav, and the other
    // slots must keep their first byte. Of the two DUP.TXT entries the earlier one, slot 5, is
    // deleted.
    for (int slot = 0; slot < 7; ++slot)
      EXPECT_EQ(after[slot], c.gone.count(slot) ? 0xE5 : before[slot]) << "slot " << slot;
  }
}

// Names other systems write, as mtools writes them: 8.3 names with the case flags of byte 12,
// long names with characters outside Windows-1250 (an em dash, quotes, the euro sign), an alias
// that begins with 0x8C. Each is listed as mdir shows it, named in
// a command finds its file, with the case of ASCII or Polish letters changed too, and reaches
// the PC under its own name.
TEST(VemctlNames, EveryNameMtoolsWritesIsListedFoundAndCopiedAsItIs) {
  const std::string dir = fresh_dir("vemctl_names_in_full");
  ToolVolume vol(dir + "card.img", 40000, 4);
  // Ś is byte 0x8C in Windows-1250, which gives the alias of ŚLUB.WAV its first byte.
  vol.use_codepage(1250);
  const std::vector<std::string> names = {"readme.txt", "Koncert — finał.wav", "„Cytat” za 5 €.txt",
                                          "Świąteczny ślub.wav", "ŚLUB.WAV"};
  std::map<std::string, std::string> bytes;
  for (std::size_t n = 0; n < names.size(); ++n) {
    const std::string src = dir + "src" + std::to_string(n);
    // Sizes of 600, 637, 674 and so on, with a seed for each, let a file copied under the wrong
    // name show by its content.
    bytes[names[n]] = make_pc_file(src, 600 + 37 * n, static_cast<unsigned>(n + 1));
    ASSERT_TRUE(vol.put_file(src, names[n])) << names[n];
  }
  ASSERT_TRUE(vol.mkdir("music"));
  const std::string vemctl = bin("vemctl") + " --device " + q("emu:" + vol.image()) + " ";

  const Outcome ls = run(vemctl + "ls");
  ASSERT_EQ(ls.code, 0) << ls.output;
  std::string want;
  // The whole output is compared, so the order of the items counts as well.
  for (const std::string& item : vol.shown_items("")) want += item + "\n";
  EXPECT_EQ(ls.output, want);

  // What is typed, and the name under which the file must reach the PC: the stored spelling,
  // whatever the case typed.
  const struct {
    std::string typed, file;
  } named[] = {{"readme.txt", "readme.txt"},
               {"README.TXT", "readme.txt"},
               {"Koncert — finał.wav", "Koncert — finał.wav"},
               {"KONCERT — FINAŁ.WAV", "Koncert — finał.wav"},
               {"„Cytat” za 5 €.txt", "„Cytat” za 5 €.txt"},
               {"ŚWIĄTECZNY ŚLUB.wav", "Świąteczny ślub.wav"},
               {"ślub.wav", "ŚLUB.WAV"}};
  const std::string pc = dir + "pc/";
  for (const auto& c : named) {
    SCOPED_TRACE(c.typed);
    fs::remove_all(pc);
    fs::create_directories(pc);
    const Outcome r = run(vemctl + "get " + q(c.typed) + " " + q(pc));
    EXPECT_EQ(r.code, 0) << r.output;
    // The file column has to repeat a name from the list above exactly; the map would otherwise
    // add an empty entry and expect an empty file.
    const std::map<std::string, std::string> want_files{{c.file, bytes[c.file]}};
    std::map<std::string, std::string> got;
    for (const auto& e : fs::directory_iterator(pc)) got[e.path().filename().string()] = slurp(e.path().string());
    EXPECT_EQ(got, want_files);
  }

  fs::remove_all(pc);
  fs::create_directories(pc);
  const Outcome tree = run(vemctl + "get -r '*' " + q(pc));
  EXPECT_EQ(tree.code, 0) << tree.output;
  for (const std::string& name : names) EXPECT_EQ(slurp(pc + name), bytes[name]) << name;
  // The folder is empty on the card and must still be made on the PC.
  EXPECT_TRUE(fs::is_directory(pc + "music"));

  const Outcome rm = run(vemctl + "rm " + q("koncert — FINAŁ.wav"));
  EXPECT_EQ(rm.code, 0) << rm.output;
  // Looked up through mtools, so the deletion is not judged by vemctl's own reading of the card.
  EXPECT_FALSE(vol.get("Koncert — finał.wav")) << "mtools still finds it";
  EXPECT_TRUE(vol.get("„Cytat” za 5 €.txt"));
}

// A directory of 1500 long names, 6000 slots and more, past the 4096 entries the window's
// directory buffer holds: vemctl lists it whole, as mdir does, and copies every file.
TEST(VemctlLongDirectory, IsListedAndCopiedWhole) {
  const std::string dir = fresh_dir("vemctl_long_directory");
  ToolVolume vol(dir + "card.img", 60000, 4);
  const std::string folder = dir + "Długi katalog/";
  fs::create_directories(folder);
  std::map<std::string, std::string> bytes;
  std::vector<std::string> files;
  for (int n = 0; n < 1500; ++n) {
    // Counting from 10000 keeps each name at 35 characters: three long-name slots of 13 and the
    // 8.3 entry, so 1500 files take 6000 slots.
    const std::string name = "nagranie numer " + std::to_string(10000 + n) + " z koncertu.wav";  // four slots
    // Sizes repeat after 300 files, so the seed is what tells apart two files of one length.
    bytes[name] = make_pc_file(folder + name, 20 + n % 300, static_cast<unsigned>(n));
    files.push_back(folder + name);
  }
  ASSERT_TRUE(vol.mkdir("Długi katalog"));
  // In batches: one argument of a shell command holds at most 128 KiB.
  for (std::size_t from = 0; from < files.size(); from += 250) {
    // The end is clamped to the list, so a count that is no multiple of 250 leaves a shorter last
    // batch.
    const std::vector<std::string> batch(files.begin() + static_cast<long>(from),
                                         files.begin() + static_cast<long>(std::min(files.size(), from + 250)));
    ASSERT_TRUE(vol.put_files(batch, "Długi katalog")) << from;
  }
  const std::string vemctl = bin("vemctl") + " --device " + q("emu:" + vol.image()) + " ";

  const Outcome ls = run(vemctl + "ls " + q("Długi katalog"));
  EXPECT_EQ(ls.code, 0) << ls.output.substr(0, 2000);
  std::string want;
  for (const std::string& item : vol.shown_items("Długi katalog")) want += item + "\n";
  // Checks the expected listing itself first, so a short answer from mdir cannot pass for
  // agreement.
  EXPECT_EQ(std::count(want.begin(), want.end(), '\n'), 1501);  // and ".."
  // Compared inside EXPECT_TRUE so that a failure prints two sizes instead of two listings of 1501
  // lines.
  EXPECT_TRUE(ls.output == want) << "vemctl ls differs from mdir: " << ls.output.size() << " bytes against "
                                 << want.size();

  for (const std::string& get : {"get -r " + q("Długi katalog"), "get " + q("Długi katalog/*")}) {
    SCOPED_TRACE(get);
    const std::string pc = dir + "pc/";
    fs::remove_all(pc);
    fs::create_directories(pc);
    const Outcome r = run(vemctl + get + " " + q(pc));
    EXPECT_EQ(r.code, 0) << r.output.substr(0, 2000);
    // The recursive get makes the folder itself on the PC, while the wildcard puts the files
    // straight into the target.
    const std::string into = get.starts_with("get -r") ? pc + "Długi katalog/" : pc;
    // One counts all that arrived, the other what matches by name and content. Both at 1500 mean
    // nothing is missing, damaged or extra.
    std::size_t same = 0, there = 0;
    for (const auto& e : fs::directory_iterator(into)) {
      ++there;
      const auto it = bytes.find(e.path().filename().string());
      if (it != bytes.end() && slurp(e.path().string()) == it->second) ++same;
    }
    EXPECT_EQ(there, 1500u);
    EXPECT_EQ(same, 1500u);
  }
}

// A directory of 300 one-sector clusters (4800 slots) whose chain, past the 256 sectors the
// window reads, links to a free cluster: listed as far as it is sound, said, and a failure; the
// same directory sound is listed whole.
TEST(VemctlLongDirectory, ADamagedChainPastTheDirectoryBufferIsToldAndFails) {
  // The sound run is the control: the same directory but for one FAT entry, so the failure can
  // come from that alone.
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "sound");
    const std::string dir = fresh_dir(damaged ? "vemctl_long_damaged" : "vemctl_long_sound");
    FatImage img(dir + "card.img", 30000);
    img.add(0, {.lba = 63, .sectors = 20000, .sec_per_clus = 1});
    img.root_entries(entries([](DirWriter& w) { w.put(short_entry("MANY       ", 0x10, 10)); }));
    std::vector<std::uint32_t> chain;
    for (std::uint32_t k = 0; k < 300; ++k) chain.push_back(10 + k);
    img.chain(chain);
    // Cluster 289 still links to 290, which the FAT now calls free. The 280 clusters before it are
    // sound, so the break lies past the first 256 sectors.
    if (damaged) img.set_fat(290, 0);
    int n = 0;
    for (std::uint32_t k = 0; k < 300; ++k)
      img.cluster_entries(10 + k, entries([&](DirWriter& w) {
                            // The ".." entry has cluster 0, as FAT writes it when the parent is
                            // the root.
                            if (k == 0) w.put(short_entry(".          ", 0x10, 10)).put(short_entry("..         ", 0x10, 0));
                            // Each cluster is filled to its 16 slots, as an empty slot would end
                            // the directory early. The first has room for 14 files beside the dot
                            // entries: 14 + 299 * 16 = 4798.
                            while (w.count() < 16) {
                              // Room for "F", seven digits, "TXT" and the closing null.
                              char name[12];
                              std::snprintf(name, sizeof name, "F%07dTXT", n++);
                              // Cluster 0 with a size of 1: these files have no data on the card
                              // and serve for listing alone.
                              w.put(short_entry(name, 0x20, 0, 1));
                            }
                          }));
    const Outcome r = run(bin("vemctl") + " --device " + q("emu:" + img.path()) + " ls MANY");
    const auto lines = std::count(r.output.begin(), r.output.end(), '\n');
    if (damaged) {
      EXPECT_EQ(r.code, 1) << r.output.substr(0, 500);
      EXPECT_NE(r.output.find("vemctl: Directory cut short!"), std::string::npos) << r.output.substr(0, 500);
      // How many lines come before the break is not fixed here, just that the listing is shorter
      // than the whole.
      EXPECT_LT(lines, 4799);
    } else {
      EXPECT_EQ(r.code, 0) << r.output.substr(0, 500);
      EXPECT_EQ(lines, 4799);  // ".." and 4798 files
      // Numbering starts at 0, so this is the last of the 4798 files, in the last cluster of the
      // chain.
      EXPECT_NE(r.output.find("F0004797.TXT /   1"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace vem::test
