// The aliases new names get, in the order they get them, read back by mtools: 150 recordings
// whose names share their start count through the alias's last characters and then take "~N"
// tails, and names that fit 8.3 get the alias mtools itself gives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/mtools.h"
#include "support/tools.h"
#include "support/volume_session.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

// Long name (or the short one where there is none) -> upper-case alias 'NAME.EXT', as mdir lists
// a directory.
std::map<std::string, std::string> aliases_of(const ToolVolume& vol, const std::string& path) {
  static const std::regex line(
      R"(^(.{8}) (.{3}) +[0-9]+ [0-9]{4}-[0-9]{2}-[0-9]{2} +[0-9]{1,2}:[0-9]{2}(?:  (.*)| ?)$)");
  std::map<std::string, std::string> out;
  std::istringstream in(vol.mdir(path).output);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (!std::regex_match(l, m, line)) continue;
    auto trim = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
    std::string shown = trim(m[1]);
    if (const std::string ext = trim(m[2]); !ext.empty()) shown += "." + ext;
    std::string alias = shown;
    std::transform(alias.begin(), alias.end(), alias.begin(), [](unsigned char c) { return std::toupper(c); });
    out[m[3].length() > 0 ? m[3].str() : shown] = alias;
  }
  return out;
}

class AliasOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ + "pc/");
  }
  // Puts PC files of these names, in this order, one press each, into the directory NOWE.
  void put_in_order(ToolVolume& vol, const std::vector<std::string>& names) {
    ASSERT_TRUE(vol.mkdir("NOWE"));
    VolumeSession vs(vol.image());
    ASSERT_TRUE(vs.mount());
    ASSERT_TRUE(vs.enter("NOWE"));
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string path = dir_ + "pc/" + names[i];
      make_pc_file(path, 50 + i, static_cast<unsigned>(i + 1));
      vs.open_pc_files({path});
      vs.select_pc();
      vs.copy_to_rec();
      ASSERT_EQ(vs.s().copy_to_rec().report().copied, 1) << names[i];
    }
  }
  std::string dir_;
};

TEST_F(AliasOrder, NamesSharingTheirStartCountThroughTheLastCharactersThenTakeTails) {
  std::vector<std::string> names;
  for (int i = 0; i < 150; ++i) names.push_back("Nagranie z dnia 2024 nr " + std::to_string(1000 + i) + ".wav");
  ToolVolume vol(dir_ + "card.img", 20000, 4);
  put_in_order(vol, names);
  const auto aliases = aliases_of(vol, "NOWE");
  // Each new name counts on from the alias the one before it took: position 7 from E to Z, then
  // 6, 5, 4, 3 and 2 each up to Z, and then the tails.
  const std::vector<std::pair<int, std::string>> expected = {
      {0, "NAGRANIE.WAV"},   {1, "NAGRANIF.WAV"},   {21, "NAGRANIZ.WAV"},  {22, "NAGRANJZ.WAV"},  {38, "NAGRANZZ.WAV"},
      {39, "NAGRAOZZ.WAV"},  {50, "NAGRAZZZ.WAV"},  {51, "NAGRBZZZ.WAV"},  {75, "NAGRZZZZ.WAV"},  {76, "NAGSZZZZ.WAV"},
      {83, "NAGZZZZZ.WAV"},  {84, "NAHZZZZZ.WAV"},  {102, "NAZZZZZZ.WAV"}, {103, "NAGRAN~1.WAV"}, {111, "NAGRAN~9.WAV"},
      {112, "NAGRA~10.WAV"}, {149, "NAGRA~47.WAV"},
  };
  for (const auto& [i, alias] : expected) {
    ASSERT_TRUE(aliases.count(names[i])) << names[i];
    EXPECT_EQ(aliases.at(names[i]), alias) << names[i];
  }
  std::set<std::string> distinct;
  for (const auto& [name, alias] : aliases) distinct.insert(alias);
  EXPECT_EQ(distinct.size(), names.size());
  EXPECT_TRUE(ToolVolume::clean(vol.fsck())) << vol.fsck().output;
}

TEST_F(AliasOrder, NamesThatFit83GetTheAliasMtoolsGivesThem) {
  const std::vector<std::string> names = {"abc.txt", "Readme.md",    "UPPER.WAV", "x1-2.dat",
                                          "a",       "Nagranie.wav", "music-2",   "LIST.TXT.BAK"};
  ToolVolume ours(dir_ + "ours.img", 20000, 4), theirs(dir_ + "theirs.img", 20000, 4);
  put_in_order(ours, names);
  ASSERT_TRUE(theirs.mkdir("NOWE"));
  std::vector<std::string> paths;
  for (const std::string& n : names) paths.push_back(dir_ + "pc/" + n);
  ASSERT_TRUE(theirs.put_files(paths, "NOWE"));
  const auto a = aliases_of(ours, "NOWE"), b = aliases_of(theirs, "NOWE");
  for (const char* n : {"abc.txt", "Readme.md", "UPPER.WAV", "x1-2.dat", "a", "Nagranie.wav", "music-2"}) {
    ASSERT_TRUE(a.count(n) && b.count(n)) << n;
    EXPECT_EQ(a.at(n), b.at(n)) << n;
  }
  // Where they part: a name of two dots keeps its start in ours; mtools gives it a tail.
  EXPECT_EQ(a.at("LIST.TXT.BAK"), "LIST_TXT.BAK");
}

}  // namespace
}  // namespace vem::test
