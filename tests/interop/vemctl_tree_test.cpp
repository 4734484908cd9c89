// vemctl get -r and put -r: trees of several levels with long and Polish names both ways over the
// tty backend to vememu, judged by mcopy -s, fsck.fat and a byte comparison of the whole tree; a
// second run copies only what is new; --verify names the file and the byte a failing card changed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

#include "support/mtools.h"
#include "support/pc_tree.h"
#include "support/pty_emu.h"
#include "support/tools.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

PcTree music() {
  return {{"Muzyka", kFolder},
          {"Muzyka/Wstęp do płyty.wav", make_pc_file("/dev/null", 120000, 1)},
          {"Muzyka/SPIS.TXT", make_pc_file("/dev/null", 300, 2)},
          {"Muzyka/Strona A - źródła", kFolder},
          {"Muzyka/Strona A - źródła/Ąę śpiew nocą, wersja druga.pcm", make_pc_file("/dev/null", 9000, 3)},
          {"Muzyka/Strona A - źródła/Próby", kFolder},
          {"Muzyka/Strona A - źródła/Próby/Żaba.wav", make_pc_file("/dev/null", 2048, 4)},
          {"Muzyka/Pusta", kFolder},
          {"Notatki", kFolder},
          {"Notatki/Jeden plik.txt", make_pc_file("/dev/null", 1, 5)}};
}

struct Card {
  std::string dir = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  ToolVolume image{dir + "card.img", 40000, 4};
  std::string emu() const { return bin("vemctl") + " --device " + q("emu:" + image.image()) + " "; }
  // What mcopy -s reads back of the whole volume.
  PcTree read_back() const {
    const std::string out = dir + "mcopy/";
    fs::remove_all(out);
    fs::create_directories(out);
    const Outcome r = image.sh("mcopy -s -n " + image.on("*") + " " + q(out));
    EXPECT_EQ(r.code, 0) << r.output;
    return pc_tree(out);
  }
};

TEST(VemctlTrees, PutAndGetCarryATreeBothWaysOverTheTtyBackend) {
  Card card;
  const PcTree src = music();
  make_pc_tree(card.dir + "src", src);
  Vememu emu({"--card", card.image.image()});
  ASSERT_FALSE(emu.path().empty());
  const std::string dev = bin("vemctl") + " --device " + q(emu.path()) + " ";

  Outcome r = run(dev + "put -r " + q(card.dir + "src/Muzyka") + " " + q(card.dir + "src/Notatki"));
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("5 directories made, 5 copied, 0 skipped, 0 failed, 131349 bytes in"), std::string::npos)
      << r.output;
  EXPECT_TRUE(same_tree(card.read_back(), src));
  EXPECT_TRUE(ToolVolume::clean(card.image.fsck())) << card.image.fsck().output;

  const std::string pc = card.dir + "pc/";
  fs::create_directories(pc);
  r = run(dev + "get -r '*' " + q(pc));
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("5 directories made, 5 copied, 0 skipped, 0 failed, 131349 bytes in"), std::string::npos)
      << r.output;
  EXPECT_TRUE(same_tree(pc_tree(pc), src));
}

TEST(VemctlTrees, ASecondRunWithSkipCopiesOnlyWhatIsNew) {
  Card card;
  PcTree src = music();
  make_pc_tree(card.dir + "src", src);
  const std::string pc = card.dir + "pc/";
  fs::create_directories(pc);
  ASSERT_EQ(run(card.emu() + "put -r " + q(card.dir + "src/Muzyka")).code, 0);
  ASSERT_EQ(run(card.emu() + "get -r Muzyka " + q(pc)).code, 0);

  // A new recording on each side, deep in the tree.
  const std::string on_card = make_pc_file(card.dir + "new.wav", 7000, 9);
  ASSERT_TRUE(card.image.put_file(card.dir + "new.wav", "Muzyka/Strona A - źródła/Próby/Nowe nagranie.wav"));
  Outcome r = run(card.emu() + "--skip get -r Muzyka " + q(pc));
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("0 directories made, 1 copied, 4 skipped, 0 failed, 7000 bytes in"), std::string::npos)
      << r.output;
  src.erase("Notatki");
  src.erase("Notatki/Jeden plik.txt");
  src["Muzyka/Strona A - źródła/Próby/Nowe nagranie.wav"] = on_card;
  EXPECT_TRUE(same_tree(pc_tree(pc), src));

  make_pc_tree(card.dir + "src", {{"Muzyka/Pusta/Dopisane.txt", "nowe"}});
  r = run(card.emu() + "--skip put -r " + q(card.dir + "src/Muzyka"));
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("0 directories made, 1 copied, 4 skipped, 0 failed, 4 bytes in"), std::string::npos)
      << r.output;
  EXPECT_EQ(card.image.get("Muzyka/Pusta/Dopisane.txt"), "nowe");
}

TEST(VemctlTrees, VerifyNamesTheFileAndTheByteAFailingCardChanged) {
  Card card;
  make_pc_tree(card.dir + "src", {{"Archiwum/Raz.bin", make_pc_file("/dev/null", 5000, 1)},
                                  {"Archiwum/Dwa.bin", make_pc_file("/dev/null", 5000, 2)}});
  // The directory exists: the first sector written is the first file's (Dwa.bin, by name).
  ASSERT_EQ(run(card.emu() + "mkdir Archiwum").code, 0);
  Outcome r;
  {  // the failing card's emulator holds the image until it ends
    Vememu emu({"--card", card.image.image(), "--corrupt-at", "2"});
    ASSERT_FALSE(emu.path().empty());
    r = run(bin("vemctl") + " --device " + q(emu.path()) + " --verify put -r " + q(card.dir + "src/Archiwum"));
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("Archiwum: Dwa.bin: verification error from byte 612"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("0 directories made, 1 copied, 0 skipped, 1 failed, 1 verified"), std::string::npos)
        << r.output;
  }

  // Read back from the PC disk after get: what arrived is what the card holds.
  const std::string pc = card.dir + "pc/";
  fs::create_directories(pc);
  r = run(card.emu() + "--verify get -r Archiwum " + q(pc));
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("2 copied, 0 skipped, 0 failed, 2 verified"), std::string::npos) << r.output;
  r = run(card.emu() + "--verify --overwrite get Archiwum/Raz.bin " + q(pc));
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("1 copied, 0 skipped, 0 failed, 1 verified"), std::string::npos) << r.output;
}

TEST(VemctlTrees, AFolderThatCannotBeMadeStopsItsBranchAndTheOthersGoOn) {
  Card card;
  make_pc_tree(card.dir + "src", {{"Zajete/plik.txt", "a"}, {"Wolne/Drugi plik.txt", "bb"}});
  ASSERT_TRUE(card.image.put("Zajete", 10));  // a file of that name is in the way
  const Outcome r = run(card.emu() + "put -r " + q(card.dir + "src/Zajete") + " " + q(card.dir + "src/Wolne"));
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("Zajete: exists as a file, not a directory"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("1 directories made, 1 copied, 0 skipped, 1 failed"), std::string::npos) << r.output;
  EXPECT_EQ(card.image.get("Wolne/Drugi plik.txt"), "bb");
}

TEST(VemctlTrees, APcTreeDeeperThanTheWalkGoesIsPutToItsLimitAndTheRestNamed) {
  Card card;
  std::string path = card.dir + "src";
  for (int level = 0; level < 66; ++level) path += "/Poziom";
  make_pc_tree(path, {{"dno.txt", "d"}});
  const Outcome r = run(card.emu() + "put -r " + q(card.dir + "src/Poziom"));
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("64 directories made, 0 copied, 0 skipped, 1 failed"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("too deep (more than 64 levels of folders)"), std::string::npos) << r.output;
  std::string deepest;
  for (int level = 0; level < 64; ++level) deepest += "/Poziom";
  EXPECT_EQ(card.image.mdir(deepest).code, 0);
  EXPECT_NE(card.image.mdir(deepest + "/Poziom").code, 0);
}

TEST(VemctlTrees, OnATerminalTheProgressLineCountsTheBytesOfTheWholeTree) {
  Card card;
  make_pc_tree(card.dir + "src", music());
  ASSERT_EQ(run(card.emu() + "put -r " + q(card.dir + "src/Muzyka")).code, 0);
  const std::string pc = card.dir + "pc/";
  fs::create_directories(pc);
  // script(1) gives vemctl a terminal.
  const Outcome r = run("script -qec " + q(card.emu() + "get -r Muzyka " + q(pc)) + " /dev/null </dev/null");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("131.3 kB of 131.3 kB"), std::string::npos) << r.output;
  // It rises with the bytes as they come, not in one step at the end.
  std::set<std::string> shown;
  static const std::regex done(R"(  ([0-9.]+ k?B) of 131\.3 kB)");
  for (std::sregex_iterator it(r.output.begin(), r.output.end(), done), end; it != end; ++it) shown.insert((*it)[1]);
  shown.erase("0 B");
  shown.erase("131.3 kB");
  EXPECT_GE(shown.size(), 2u) << r.output;
}

}  // namespace
}  // namespace vem::test
