// The name index answers every sought name as Szukaj_Plik does (the first matching entry in
// directory order, the same composed name), and publishes a hit into the lookup state as
// Szukaj_Plik leaves it.

#include <gtest/gtest.h>

#include "fat/lookup.h"
#include "fat/name_index.h"
#include "fat/names.h"
#include "model/form_model.h"
#include "model/outcome.h"
#include "model/state.h"
#include "support/dir_entries.h"
#include "support/scripted_ui.h"

namespace vem::test {
namespace {

// A directory in a bare state: no Session, no driver.
class NameIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state->dir.Dir_count = 64;
    w = std::make_unique<DirWriter>(state->Dir_buf.data());
  }
  State& st() { return *state; }
  Env env() { return {*state, form, ui, outcome}; }

  std::unique_ptr<State> state = std::make_unique<State>();
  FormModel form;
  ScriptedUi ui;
  Outcome outcome;
  Names names{env()};
  Lookup lookup{env(), names};
  std::unique_ptr<DirWriter> w;
};

TEST_F(NameIndexTest, FindsWhatTheSearchFinds) {
  w->put(short_entry("README  TXT", 0x20, 3, 42)).put(short_entry("MUSIC      ", 0x10, 5));
  w->named("Nagranie 1.wav", "NAGRAN~1WAV", 0x20, 7, 1000);
  w->named("AB C", "ABC~1      ", 0x20, 8, 1);  // as long as "A BC", other bytes
  w->named("song.wav", "SONG    WAV", 0x20, 9, 2);
  w->named("SONG.WAV ..", "SONG~1  WAV", 0x20, 10, 3);    // the same name for the lookup: the first wins
  w->named("bad sum", "BADSUM     ", 0x20, 11, 4, true);  // shown by its 8.3 form
  w->put(
      short_entry("\xE5"
                  "ELETEDTXT",
                  0x20, 12, 5));
  w->named(std::string(65, 'x'), "XXXXXX~1   ", 0x20, 13, 5);
  w->end_mark().put(short_entry("AFTER   TXT", 0x20, 14, 6));  // behind the end mark: never found

  const std::vector<std::string> sought = {"readme.txt",
                                           "README  .TXT",
                                           "music",
                                           "MUSIC   .   ",
                                           "nagranie 1.WAV",
                                           "Nagranie 1.wav  ..",
                                           "ab c",
                                           "a bc",
                                           "AB  C",
                                           "song.wav",
                                           "SONG.WAV",
                                           "song . wav",
                                           "BADSUM.",
                                           "bad sum",
                                           "\xE5"
                                           "ELETED.TXT",
                                           std::string(65, 'X') + " . .",
                                           std::string(300, 'x'),
                                           "NAGRAN~1.WAV",
                                           "after.txt",
                                           "",
                                           " ",
                                           ".",
                                           ".."};
  NameIndex index(env());
  for (const std::string& name : sought) {
    const std::int32_t expected = lookup.Szukaj_Plik(name);
    const std::string expected_name(st().dir.Found_name.view());
    const NameIndex::Hit hit = index.find(name);
    EXPECT_EQ(hit.index, expected) << name;
    if (expected >= 0) {
      EXPECT_EQ(hit.name, expected_name) << name;
    }
  }
}

TEST_F(NameIndexTest, AHitLeavesTheLookupStateOfTheSearch) {
  w->put(short_entry("FIRST   TXT", 0x20, 3, 42));
  w->named("Nagranie 2007", "NAGRAN~1   ", 0x10, 7, 0).put(short_entry("SHORT   TXT", 0x20, 8, 1500));
  NameIndex index(env());
  for (const std::string name : {"nagranie 2007", "short.txt", "first.txt"}) {
    lookup.Szukaj_Plik(name);
    const DirState d = st().dir;
    const NameState n = st().names;
    st().dir.Found_idx = -1;
    st().dir.Found_name.set("");
    st().dir.Ent_cluster = 0;
    st().dir.Ent_size = 0;
    st().dir.Ent_attr = 0;
    st().dir.Ent_first = 0;
    st().names.Lfn_len = -1;
    st().names.Lfn_count = 99;
    ASSERT_EQ(index.Szukaj_Plik(lookup, name), d.Found_idx);
    EXPECT_EQ(st().dir.Found_name.view(), d.Found_name.view());
    EXPECT_EQ(st().dir.Ent_cluster, d.Ent_cluster);
    EXPECT_EQ(st().dir.Ent_size, d.Ent_size);
    EXPECT_EQ(st().dir.Ent_attr, d.Ent_attr);
    EXPECT_EQ(st().dir.Ent_first, d.Ent_first);
    EXPECT_EQ(st().names.Lfn_len, n.Lfn_len);
    EXPECT_EQ(st().names.Lfn_count, n.Lfn_count);
  }
}

}  // namespace
}  // namespace vem::test
