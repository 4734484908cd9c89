// Aliases that do not run out: when the counting of the alias's last characters has nothing
// left, "~N" tails follow. 250 recordings whose names share their first 20 characters all go
// into one directory, each with its own valid alias, and the tools read them back.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "base/bytes.h"
#include "model/state.h"
#include "records/dir_entries.h"
#include "support/mtools.h"
#include "support/tools.h"
#include "support/volume_session.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

TEST(AliasTail, TwoHundredFiftyNamesThatShareTheirStartAllGoIn) {
  const std::string dir = fresh_dir("AliasTailTwoHundredFifty"), pc = dir + "pc/";
  fs::create_directories(pc);
  ToolVolume vol(dir + "card.img", 20000, 4);
  VolumeSession vs(vol.image());
  ASSERT_TRUE(vs.mount());
  vs.form().set_text("Edit12", "Nagrania");
  vs.s().dispatch("Button11Click");
  ASSERT_TRUE(vs.enter("Nagrania"));
  std::vector<std::string> paths;
  std::map<std::string, std::string> data;
  for (int i = 0; i < 250; ++i) {
    const std::string name = "Nagranie z dnia 2024 nr " + std::to_string(1000 + i) + ".wav";
    paths.push_back(pc + name);
    data[name] = make_pc_file(paths.back(), 700 + i, static_cast<unsigned>(i + 1));
  }
  vs.open_pc_files(paths);
  vs.select_pc();
  vs.copy_to_rec();
  EXPECT_EQ(vs.s().copy_to_rec().report().copied, 250);

  // Every short name of the directory is a valid alias, none twice.
  std::set<std::string> aliases;
  const State& st = vs.st();
  const std::regex valid("[A-Z0-9_~!#$&@^-]{1,8} *\\.[A-Z0-9_~!#$&@^-]{0,3} *");
  for (std::size_t i = 0; i < st.dir.Dir_count; ++i) {
    const std::uint8_t* e = st.Dir_buf.data() + i * kEntry;
    if (e[0] == 0x00 || e[0] == 0xE5 || e[0] == '.' || e[dir_entry::attr] == kAttrLfn) continue;
    const std::string alias =
        std::string(reinterpret_cast<const char*>(e), 8) + "." + std::string(reinterpret_cast<const char*>(e) + 8, 3);
    EXPECT_TRUE(std::regex_match(alias, valid)) << alias;
    EXPECT_TRUE(aliases.insert(alias).second) << alias << " twice";
  }
  EXPECT_EQ(aliases.size(), 250u);
  EXPECT_TRUE(aliases.count("NAGRANIE.WAV"));  // the counting's aliases come first
  EXPECT_TRUE(aliases.count("NAGRAN~1.WAV"));  // then the tails

  EXPECT_TRUE(ToolVolume::clean(vol.fsck())) << vol.fsck().output;
  for (const int i : {0, 99, 100, 180, 249}) {
    const std::string name = "Nagranie z dnia 2024 nr " + std::to_string(1000 + i) + ".wav";
    const auto got = vol.get("Nagrania/" + name);
    ASSERT_TRUE(got.has_value()) << name;
    EXPECT_TRUE(same_bytes(*got, data[name])) << name;
  }
}

}  // namespace
}  // namespace vem::test
