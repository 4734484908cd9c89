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

// The index's hit is the search's: the entry, and for a hit its composed name and facts.
void expect_same_hit(const NameHit& searched, const NameHit& indexed, const std::string& what) {
  EXPECT_EQ(indexed.index, searched.index) << what;
  if (searched.found()) {
    EXPECT_EQ(indexed.name, searched.name) << what;
    EXPECT_EQ(indexed.is_long, searched.is_long) << what;
    EXPECT_EQ(indexed.attr, searched.attr) << what;
    EXPECT_EQ(indexed.cluster, searched.cluster) << what;
    EXPECT_EQ(indexed.size, searched.size) << what;
  }
}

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
  for (const std::string& name : sought) expect_same_hit(lookup.Szukaj_Plik(name), index.find(name), name);
}

// Each name looked up by the search and by the index: both find the same entry, under the same
// name, with the same facts.
void expect_same_lookups(Lookup& lookup, NameIndex& index, const std::vector<std::string>& names,
                         const std::string& when) {
  for (const std::string& name : names) expect_same_hit(lookup.Szukaj_Plik(name), index.find(name), when + ": " + name);
}

TEST_F(NameIndexTest, KeepsAnsweringAsTheSearchWhileTheDirectoryChanges) {
  w->put(short_entry("FIRST   TXT", 0x20, 3, 42));
  w->named("Nagranie 2007", "NAGRAN~1   ", 0x10, 7, 0).put(short_entry("SHORT   TXT", 0x20, 8, 1500));
  w->named("orphan piece", "ORPHAN     ", 0x20, 9, 1);
  const std::vector<std::string> sought = {"nagranie 2007", "short.txt",   "first.txt",   "missing",
                                           "orphan piece",  "new one.wav", "NEW_TWO.TXT", "later.txt"};
  NameIndex index(env());
  expect_same_lookups(lookup, index, sought, "as made");

  // A new name at the end mark, as a copy places it.
  DirWriter more(st().Dir_buf.data() + 7 * 32);
  more.named("new one.wav", "NEWONE  WAV", 0x20, 10, 5);
  expect_same_lookups(lookup, index, sought, "added at the end");
  // A short entry into the slot of a deleted one in the middle, long-name entries deleted.
  st().Dir_buf[1 * 32] = 0xE5;
  st().Dir_buf[2 * 32] = 0xE5;
  st().Dir_buf[3 * 32] = 0xE5;
  expect_same_lookups(lookup, index, sought, "deleted");
  DirWriter mid(st().Dir_buf.data() + 2 * 32);
  mid.put(short_entry("NEW_TWO TXT", 0x20, 11, 6));
  expect_same_lookups(lookup, index, sought, "reused slot");
  // The orphan's short entry gone: its long-name entries now end the pass's gathering.
  st().Dir_buf[6 * 32] = 0x00;
  expect_same_lookups(lookup, index, sought, "end mark moved up");
  // The end mark gone, entries behind it seen; then a directory that grew.
  st().Dir_buf[6 * 32] = 'X';
  expect_same_lookups(lookup, index, sought, "end mark gone");
  st().dir.Dir_count = 32;
  DirWriter full(st().Dir_buf.data());
  for (int i = 0; i < 32; ++i) full.put(short_entry("F" + std::to_string(100 + i) + "    TXT", 0x20, 12, 7));
  expect_same_lookups(lookup, index, {"F100.TXT", "F131.TXT", "later.txt"}, "full");
  st().dir.Dir_count = 48;
  DirWriter grown(st().Dir_buf.data() + 32 * 32);
  grown.named("later.txt", "LATER   TXT", 0x20, 13, 8);
  expect_same_lookups(lookup, index, {"F100.TXT", "later.txt", "missing"}, "grown");
}

}  // namespace
}  // namespace vem::test
