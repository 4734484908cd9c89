// What vemctl says about a path that is not what the command takes, and names as other systems
// take them: a directory given without -r, a file by its 8.3 alias, a new name that had to
// change. The volumes are made and judged by mtools.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/mtools.h"
#include "support/tools.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

struct Card {
  std::string dir = fresh_dir("vemctl_words");
  ToolVolume v{dir + "card.img", 20000, 4};
  std::string vemctl(const std::string& args) const {
    return bin("vemctl") + " --device " + q("emu:" + v.image()) + " " + args + " 2>&1";
  }
};

TEST(VemctlWords, ADirectoryWithoutRSaysToUseR) {
  Card card;
  ASSERT_TRUE(card.v.mkdir("NAGRANIA") && card.v.put("NAGRANIA/A.WAV", 3000));
  fs::create_directories(card.dir + "pc/folder");
  make_pc_file(card.dir + "pc/folder/B.WAV", 1000, 1);
  const struct {
    std::string what, args;
  } cases[] = {
      {"get of a recorder directory", "get NAGRANIA " + q(card.dir + "pc")},
      {"get of a wildcard that names directories only", "get 'NAGR*' " + q(card.dir + "pc")},
      {"put of a PC folder", "put " + q(card.dir + "pc/folder")},
      {"put of a PC folder into a directory", "put " + q(card.dir + "pc/folder") + " NAGRANIA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome r = run(card.vemctl(c.args));
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find(": is a directory (use -r)"), std::string::npos) << r.output;
  }
  // Nothing was copied either way.
  EXPECT_FALSE(fs::exists(card.dir + "pc/A.WAV"));
  EXPECT_EQ(card.v.expected_items("NAGRANIA").size(), 2u);  // ".." and A.WAV
  // A name that is neither is still "no such file".
  const Outcome r = run(card.vemctl("get NIC.WAV " + q(card.dir + "pc")));
  EXPECT_NE(r.output.find("NIC.WAV: no such file on the recorder"), std::string::npos) << r.output;
}

// mtools takes a long-named file by its 8.3 alias too; so do get, rm and the directories of a path.
TEST(VemctlWords, TheShortAliasFindsAFileAsItsLongNameDoes) {
  Card card;
  const std::string data = make_pc_file(card.dir + "Nagranie z koncertu.wav", 5000, 2);
  ASSERT_TRUE(card.v.mkdir("Koncerty z lata") &&
              card.v.put_file(card.dir + "Nagranie z koncertu.wav", "Koncerty z lata/Nagranie z koncertu.wav"));
  ASSERT_TRUE(card.v.put_file(card.dir + "Nagranie z koncertu.wav", "Nagranie z koncertu.wav"));
  const std::string pc = card.dir + "pc/";
  fs::create_directories(pc);
  for (const std::string& path :
       {std::string("NAGRAN~1.WAV"), std::string("nagran~1.wav"), std::string("KONCER~1/NAGRAN~1.WAV")}) {
    SCOPED_TRACE(path);
    fs::remove_all(pc);
    fs::create_directories(pc);
    const Outcome r = run(card.vemctl("get " + q(path) + " " + q(pc)));
    EXPECT_EQ(r.code, 0) << r.output;
    // Fetched under its long name, as the window's list names it.
    EXPECT_TRUE(same_bytes(slurp(pc + "Nagranie z koncertu.wav"), data));
  }
  const Outcome r = run(card.vemctl("rm NAGRAN~1.WAV"));
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(card.v.get("Nagranie z koncertu.wav").has_value());
  EXPECT_TRUE(card.v.get("Koncerty z lata/Nagranie z koncertu.wav").has_value());
  EXPECT_TRUE(ToolVolume::clean(card.v.fsck()));
}

// The window tells a changed name in its status line; the command line tells it too.
TEST(VemctlWords, ANewNameThatHadToChangeIsTold) {
  Card card;
  const Outcome r = run(card.vemctl("mkdir 'new:dir?'"));
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("new:dir?: made as new_dir_ (characters a recorder name cannot hold became _)"),
            std::string::npos)
      << r.output;
  EXPECT_TRUE(card.v.mdir("new_dir_").code == 0);
  // A name that needed no change is made without a word.
  const Outcome plain = run(card.vemctl("mkdir Nowy"));
  EXPECT_EQ(plain.code, 0) << plain.output;
  EXPECT_EQ(plain.output.find("made as"), std::string::npos) << plain.output;
}

}  // namespace
}  // namespace vem::test
