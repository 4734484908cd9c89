// vemctl ls -l against mdir and mattrib: the same bytes, date, time, attributes and both names
// for every entry of a volume that mtools made.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "support/mtools.h"
#include "support/tools.h"

namespace vem::test {
namespace {

struct Shown {
  std::string attributes, size, date, time, alias, name;
};

// name -> what ls -l says of it.
std::map<std::string, Shown> long_listing(const std::string& output) {
  static const std::regex line(R"(^([-dv][-r][-h][-s][-a]) +([0-9]+)  ([0-9-]{10}) ([0-9:]{8})  (\S+) {2,}(.+)$)");
  std::map<std::string, Shown> out;
  std::istringstream in(output);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_match(l, m, line)) out[m[6]] = {m[1], m[2], m[3], m[4], m[5], m[6]};
  }
  return out;
}

TEST(VemctlLsLong, SaysWhatMdirAndMattribSayOfEveryEntry) {
  const std::string dir = fresh_dir("vemctl_ls_long");
  ToolVolume v(dir + "card.img", 40000, 4);
  struct File {
    std::string name;
    std::size_t size;
    std::string written;  // local time, even seconds (the packed time keeps two-second steps)
    std::string attrib;   // mattrib's flags
    std::string letters;  // ls -l's attribute column
  };
  const File files[] = {
      {"Nagranie z koncertu.wav", 123457, "2023-04-05 06:07:08", "", "----a"},
      {"KROTKI.TXT", 1, "1999-12-31 23:59:58", "+r +h", "-rh-a"},
      {"Sesja nr 3 Zażółć.pcm", 70000, "2010-01-02 03:04:06", "-a +s", "---s-"},
  };
  for (const File& f : files) {
    const std::string pc = dir + "src";
    make_pc_file(pc, f.size, static_cast<unsigned>(f.size));
    ASSERT_EQ(run("TZ=UTC touch -d " + q(f.written) + " " + q(pc)).code, 0);
    ASSERT_TRUE(v.sh("TZ=UTC mcopy -o -m " + q(pc) + " " + v.on(f.name)).code == 0) << f.name;
    if (!f.attrib.empty()) {
      ASSERT_EQ(v.sh("mattrib " + f.attrib + " " + v.on(f.name)).code, 0) << f.name;
    }
  }
  ASSERT_TRUE(v.mkdir("Katalog"));

  const Outcome r = run(bin("vemctl") + " --device " + q("emu:" + v.image()) + " ls -l");
  ASSERT_EQ(r.code, 0) << r.output;
  const auto shown = long_listing(r.output);
  const std::string mdir = v.mdir("").output;
  for (const File& f : files) {
    SCOPED_TRACE(f.name + "\n" + r.output + "\n" + mdir);
    ASSERT_TRUE(shown.count(f.name));
    const Shown& s = shown.at(f.name);
    EXPECT_EQ(s.size, std::to_string(f.size));
    EXPECT_EQ(s.date + " " + s.time, f.written);
    EXPECT_EQ(s.attributes, f.letters);
    // mdir shows the alias as "NAME EXT", its size, date and hour:minute beside the long name.
    const std::string base = s.alias.substr(0, s.alias.find('.'));
    const std::string ext = s.alias.find('.') == std::string::npos ? "" : s.alias.substr(s.alias.find('.') + 1);
    const std::string hour = std::to_string(std::stoi(f.written.substr(11, 2))) + f.written.substr(13, 3);
    const std::regex mdir_line("(^|\\n)" + base + " +" + ext + " +" + std::to_string(f.size) + " " +
                               f.written.substr(0, 10) + " +" + hour + "(  " + (s.alias == f.name ? "" : f.name) +
                               ")? *\\n");
    EXPECT_TRUE(std::regex_search(mdir, mdir_line)) << s.alias;
  }
  ASSERT_TRUE(shown.count("Katalog"));
  EXPECT_EQ(shown.at("Katalog").attributes, "d----");
  EXPECT_EQ(shown.at("Katalog").size, "0");
  EXPECT_EQ(shown.at("Katalog").alias, "KATALOG");
  // Without -l the list's items, as before.
  const Outcome plain = run(bin("vemctl") + " --device " + q("emu:" + v.image()) + " ls");
  EXPECT_NE(plain.output.find("Katalog / <D>"), std::string::npos) << plain.output;
}

}  // namespace
}  // namespace vem::test
