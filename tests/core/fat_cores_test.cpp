// The pure cores of deletion, make-directory and new names on plain byte arrays: no Session, no
// driver, no emulator.

#include <gtest/gtest.h>

#include <vector>

#include "base/bytes.h"
#include "fat/deletion.h"
#include "fat/make_dir.h"
#include "fat/new_names.h"
#include "support/dir_entries.h"

namespace vem::test {
namespace {

// Three independent tests, each of which builds its own input, calls one function directly and
// checks the result, so neither their order nor shared state matters. Removal is planned from a
// DirView over raw 32-byte entries, the new directory cluster is checked byte by byte, and the
// name rules work on plain strings.
TEST(RemovalPlan, TakesTheLongNameEntriesInFrontAndTellsFilesFromDirectories) {
  std::vector<std::uint8_t> buf(32 * 16, 0);
  DirWriter w(buf.data());
  w.put(short_entry("LABEL      ", 0x08));                 // 0
  // Fifteen characters need two long-name entries of thirteen each, so this call fills slots 1 to
  // 3 and removing slot 3 has to begin at slot 1.
  w.named("Nagranie 2007 b", "NAGRAN~1WAV", 0x21, 7, 10);  // 1, 2 long; 3 short (read-only, archive)
  w.put(short_entry("MUSIC      ", 0x10, 9));              // 4
  w.put(short_entry("..         ", 0x10, 0));              // 5
  w.put(short_entry("SYSTEM  DAT", 0x24, 11));             // 6: system and archive
  const DirView v(buf.data(), 16);
  struct Case {
    std::int32_t index, first;
    Removal::Kind kind;
    std::uint16_t cluster;
  };
  // The ".." entry still counts as a directory and its cluster 0 is passed on as it stands.
  // Read-only, system and archive bits do not keep a file from being planned.
  for (const Case& c : {Case{0, 0, Removal::Kind::refused, 0}, Case{3, 1, Removal::Kind::file, 7},
                        Case{4, 4, Removal::Kind::directory, 9}, Case{5, 5, Removal::Kind::directory, 0},
                        Case{6, 6, Removal::Kind::file, 11}}) {
    SCOPED_TRACE(c.index);
    const Removal r = plan_removal(v, c.index);
    EXPECT_EQ(r.index, c.index);
    EXPECT_EQ(r.first, c.first);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.cluster, c.cluster);
  }
}

TEST(NewDirectoryCluster, HoldsDotAndDotDotThenZeros) {
  const Entry e = short_entry("NEW_DIR    ", 0x10, 0, 0);
  // Filled with a non-zero byte, so the zeros expected behind the two entries must have been
  // written by the call.
  std::vector<std::uint8_t> cluster(2048, 0xAA);
  build_dir_cluster(cluster.data(), cluster.size(), e.data(), 12, 5);
  EXPECT_EQ(std::string(cluster.begin(), cluster.begin() + 11), ".          ");
  EXPECT_EQ(ld16(cluster.data() + 26), 12);
  EXPECT_EQ(cluster[11], 0x10);
  EXPECT_EQ(std::string(cluster.begin() + 32, cluster.begin() + 43), "..         ");
  EXPECT_EQ(ld16(cluster.data() + 32 + 26), 5);
  for (std::size_t i = 64; i < cluster.size(); ++i) ASSERT_EQ(cluster[i], 0) << i;
}

TEST(NewNameRules, ShortNameShapesAndCharactersLongNamesMayNotHold) {
  const auto short_of = [](const char* name) {
    const auto s = as_short_name(name);
    return s ? std::string(s->begin(), s->end()) : std::string("-");
  };
  EXPECT_EQ(short_of("mysong~1.wav"), "MYSONG~1WAV");
  EXPECT_EQ(short_of("README  .TXT"), "README  TXT");
  EXPECT_EQ(short_of("music"), "MUSIC      ");
  EXPECT_EQ(short_of("NEW_DIR .   "), "NEW_DIR    ");
  for (const char* none : {"a name.longer", "abcdefghi", "a.b.c", ".hidden", ""})
    EXPECT_EQ(short_of(none), "-") << none;

  // Each reserved or control character becomes exactly one underscore, so the length stays the
  // same.
  std::string name = "a\\b/c:d*e?f\"g<h>i|j\x01k\x7Fl.txt";
  EXPECT_TRUE(make_long_name_safe(name));
  EXPECT_EQ(name, "a_b_c_d_e_f_g_h_i_j_k_l.txt");
  std::string fine = "Zażółć #1 (take 2) [mix].wav";
  EXPECT_FALSE(make_long_name_safe(fine));
}

}  // namespace
}  // namespace vem::test
