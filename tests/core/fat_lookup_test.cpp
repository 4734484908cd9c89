// Lookups, free slots and runs, free clusters and write-back on hand-made directories and FATs.

#include <gtest/gtest.h>

#include <cstring>

#include "base/bytes.h"
#include "fat/allocation.h"
#include "fat/lookup.h"
#include "fat/writeback.h"
#include "support/dir_entries.h"
#include "support/session_fixture.h"

namespace vem::test {
namespace {

// Drives the lookups, the slot and cluster searches and the write-back on a session whose
// directory and FAT are filled in by hand. Lookup tests write entries through w and read the
// answer from the returned hit and from the session state. The derived fixtures add FAT entries
// for the cluster searches, and a disk layout for the write-back, whose result is read from the
// packets sent to the fake driver. Base set-up has to run first, since it starts the session that
// the buffers belong to.
class FatLookupTest : public FakeSessionTest {
 protected:
  void SetUp() override {
    start();
    answer_like_recorder();
    st().sec.Drive_secs = 1000000;
    st().vol.Sec_per_clus = 4;
    st().dir.Dir_count = 64;
    // One writer serves the whole test and keeps its place, so later puts append after earlier
    // ones.
    w = std::make_unique<DirWriter>(st().Dir_buf.data());
  }
  Lookup& lookup() { return session->lookup(); }
  std::unique_ptr<DirWriter> w;
};

TEST_F(FatLookupTest, FindsByTheShownNameIgnoringCaseTrailingBlanksAndDots) {
  w->put(short_entry("README  TXT", 0x20, 3, 42)).put(short_entry("MUSIC      ", 0x10, 5));
  // Hits give the index of the short entry, behind its pieces: two pieces take 2 and 3, so this
  // name is found at 4. The next one has five pieces at 5 to 9 and is found at 10.
  w->named("Nagranie 1.wav", "NAGRAN~1WAV", 0x20, 7, 1000);
  w->named(std::string(65, 'x'), "XXXXXX~1   ", 0x20, 9, 5);
  struct Case {
    std::string name;
    std::int32_t index;
    std::uint16_t cluster;
  };
  // The 65 X's with " . ." make 69 characters. The first 67 end in " .", which is trimmed, and the
  // 65 that remain match. The 300 x's are still 67 long after the cut and match nothing.
  for (const Case& c : {Case{"readme.txt", 0, 3}, Case{"README  .TXT", 0, 3}, Case{"music", 1, 5},
                        Case{"MUSIC   .   ", 1, 5}, Case{"nagranie 1.WAV", 4, 7}, Case{"Nagranie 1.wav  ..", 4, 7},
                        // a sought name past the comparison buffers is compared by its first 67 characters
                        Case{std::string(65, 'X') + " . .", 10, 9}, Case{std::string(300, 'x'), -1, 0},
                        Case{"NAGRAN~1.WAV", -1, 0} /* the alias is not what the list shows */, Case{"nagranie", -1, 0},
                        Case{"", -1, 0}}) {
    const NameHit hit = lookup().Szukaj_Plik(c.name);
    EXPECT_EQ(hit.index, c.index) << c.name;
    EXPECT_EQ(hit.cluster, c.cluster) << c.name;  // none for a miss
  }
}

TEST_F(FatLookupTest, LeavesTheLongNameFiguresOfTheFoundEntry) {
  // 13 characters fill one piece exactly, so the short entry is at index 1 and SHORT at 2.
  w->named("Nagranie 2007", "NAGRAN~1   ", 0x10, 7, 0).put(short_entry("SHORT   TXT", 0x20, 8, 1));
  const NameHit dir = lookup().Szukaj_Plik("nagranie 2007");
  ASSERT_EQ(dir.index, 1);
  EXPECT_EQ(st().names.Lfn_len, 13);
  EXPECT_EQ(st().names.Lfn_count, 2);
  EXPECT_EQ(st().dir.Ent_attr, 0x10);
  EXPECT_TRUE(dir.directory());
  EXPECT_EQ(dir.name, "Nagranie 2007");
  EXPECT_TRUE(dir.is_long);
  const NameHit file = lookup().Szukaj_Plik("short.txt");
  ASSERT_EQ(file.index, 2);
  // The figures of the long name found before must not survive a hit on an entry without one.
  EXPECT_EQ(st().names.Lfn_len, 0);
  EXPECT_EQ(st().names.Lfn_count, 0);
  EXPECT_EQ(file.size, 1u);
  EXPECT_FALSE(file.directory());
}

TEST_F(FatLookupTest, StopsAtTheEndMarkAlsoInTheRoot) {
  w->put(short_entry("A       TXT")).end_mark().put(short_entry("B       TXT"));
  EXPECT_EQ(lookup().Szukaj_Plik("a.txt").index, 0);
  // The search ends at the mark even where a root listing would go on to show B.
  EXPECT_EQ(lookup().Szukaj_Plik("b.txt").index, -1);
  EXPECT_EQ(lookup().Szukaj_Plik_83("B       .TXT"), -1);
}

TEST_F(FatLookupTest, ExactShortFormOnly) {
  w->put(short_entry("NEW_DIR    ", 0x10, 4));
  EXPECT_EQ(lookup().Szukaj_Plik_83("NEW_DIR"), -1);
  EXPECT_EQ(lookup().Szukaj_Plik_83("new_dir .   "), -1);
  // The form is 12 characters: eight for the base, the dot, three for the extension, blanks kept
  // and case significant. Whatever follows the twelfth is ignored, as the last check shows.
  EXPECT_EQ(lookup().Szukaj_Plik_83("NEW_DIR .   "), 0);
  EXPECT_EQ(st().dir.Ent_attr, 0x10);
  EXPECT_EQ(lookup().Szukaj_Plik_83("NEW_DIR .   and more"), 0);
}

TEST_F(FatLookupTest, FreeSlotsAndRunsOfThem) {
  // Slots 0..4 and 6 used, 5 and 7..9 free (7 deleted, 8 an end mark, 9 after it), 10.. used.
  for (int i = 0; i < 64; ++i) w->put(short_entry("USED    TXT"));
  // The first byte alone decides whether a slot is free; the rest of the old entry may stay.
  auto free_slot = [&](int i, std::uint8_t first) { st().Dir_buf[32 * static_cast<std::size_t>(i)] = first; };
  free_slot(5, 0xE5);
  free_slot(7, 0xE5);
  free_slot(8, 0x00);
  free_slot(9, 0xE5);
  // The argument is the slot to start from and is itself examined. A start at the directory's end
  // gives -1 like a search without a result.
  EXPECT_EQ(lookup().Szukaj_Zmazany(0), 5);
  EXPECT_EQ(lookup().Szukaj_Zmazany(6), 7);
  EXPECT_EQ(lookup().Szukaj_Zmazany(10), -1);
  EXPECT_EQ(lookup().Szukaj_Zmazany(64), -1);
  struct Case {
    int n;
    bool ok;
    int first, short_slot;
    bool fs_error;
  };
  // A name with n pieces needs n + 1 slots in a row, the short entry in the last. For n = 1 the
  // lone slot 5 is passed over and 7 and 8 are taken; n = 3 would need four, and the longest run
  // is three.
  for (const Case c : {Case{0, true, 5, 5, false}, Case{1, true, 7, 8, false}, Case{2, true, 7, 9, false},
                       Case{3, false, -1, -1, true}}) {
    // The error latches, so it is cleared before each case to show which call sets it.
    st().sec.Fs_error = 0;
    const SlotRun run = lookup().Slot_run(c.n);
    EXPECT_EQ(run.ok, c.ok) << c.n;
    EXPECT_EQ(run.first, c.first) << c.n;
    EXPECT_EQ(run.short_slot, c.short_slot) << c.n;
    EXPECT_EQ(st().sec.Fs_error != 0, c.fs_error) << c.n;
  }
  for (int i : {5, 7, 8, 9}) free_slot(i, 'U');
  st().sec.Fs_error = 0;
  EXPECT_FALSE(lookup().Slot_run(0).ok);
  EXPECT_EQ(st().sec.Fs_error, 0);  // no room for a short entry alone does not latch
  EXPECT_FALSE(lookup().Slot_run(1).ok);
  EXPECT_EQ(st().sec.Fs_error, 1);
}

TEST_F(FatLookupTest, UsedEntriesCountLongNamesAndLabelsButNotDotsOrFreeSlots) {
  w->put(short_entry(".          ", 0x10, 5)).put(short_entry("..         ", 0x10, 0));
  w->named("long name", "LONGNA~1   ", 0x20, 6, 1);  // one long-name entry and its short entry
  w->put(short_entry("LABEL      ", 0x08)).end_mark();
  Entry del = short_entry("GONE    TXT");
  del[0] = 0xE5;
  w->put(del).put(short_entry("AFTER   TXT"));
  // Counted are the long-name piece, its short entry, the label and AFTER.
  EXPECT_EQ(lookup().Szukaj_Pliki(), 4u);  // the pass does not stop at the end mark
  st().Dir_buf.fill(0);
  EXPECT_EQ(lookup().Szukaj_Pliki(), 0u);
}

class FatAllocationTest : public FatLookupTest {
 protected:
  // A FAT entry is 16 bits wide, so cluster c lies at byte 2 * c.
  void fat(std::uint32_t c, std::uint16_t v) { st16(st().Fat_buf.data() + 2 * c, v); }
};

TEST_F(FatAllocationTest, SearchIncludesTheTopClusterAndTheCountStopsBelowIt) {
  st().sec.Act_drive = 2;
  // This is the number of the highest cluster, not how many there are: the search covers 2 to 10,
  // the count 2 to 9.
  st().vol.Clus_count[2] = 10;
  // Entries past the top cluster are filled too, so each free one below is set deliberately. A
  // search result of 0 means none found.
  for (std::uint32_t c = 0; c < 20; ++c) fat(c, 0xFFFF);
  Allocation& a = session->allocation();
  EXPECT_EQ(a.Szukaj_wolny_klauster(2), 0);
  EXPECT_EQ(a.Szukaj_wolne_klaustry(), 0);
  fat(10, 0);  // the top cluster: found, not counted
  fat(11, 0);  // one past it: neither
  EXPECT_EQ(a.Szukaj_wolny_klauster(2), 10);
  EXPECT_EQ(a.Szukaj_wolny_klauster(11), 0);
  EXPECT_EQ(a.Szukaj_wolne_klaustry(), 0);
  fat(4, 0);
  // Cluster 4 is free, but a start below 2 gives 0, as does a start above the top cluster.
  EXPECT_EQ(a.Szukaj_wolny_klauster(1), 0);
  EXPECT_EQ(a.Szukaj_wolny_klauster(2), 4);
  EXPECT_EQ(a.Szukaj_wolny_klauster(5), 10);
  EXPECT_EQ(a.Szukaj_wolne_klaustry(), 1);
  st().vol.Clus_count[3] = 5;  // another drive's count is not the mounted one's
  EXPECT_EQ(a.Szukaj_wolne_klaustry(), 1);
}

TEST_F(FatAllocationTest, FreeSpaceInKilobytes) {
  st().sec.Act_drive = 1;
  // 1000 free clusters of 32 sectors, 16 KiB each, make the 16000 kB expected.
  st().vol.Clus_count[1] = 1002;  // clusters 2..1001 counted
  st().vol.Sec_per_clus = 32;
  EXPECT_EQ(free_kb_text(session->allocation().free_kib()), "16000 kB");
}

class FatWritebackTest : public FatLookupTest {
 protected:
  void SetUp() override {
    FatLookupTest::SetUp();
    // The four areas lie 100 sectors apart, so a written sector number shows at once which area it
    // belongs to.
    st().vol.Root_start = 300;
    st().vol.Data_start = 400;
    st().vol.Fat1_start = 100;
    st().vol.Fat2_start = 200;
    st().vol.Clus_count[0] = 1000;
    // Bytes 22 and 23 of the boot sector give the sectors per FAT.
    st16(st().Boot_sec.data() + 22, 100);
    // Packets sent while the session started are dropped, so that only the write-back is counted.
    fake->written.clear();
  }
  std::vector<std::pair<unsigned, std::uint32_t>> writes() const {
    std::vector<std::pair<unsigned, std::uint32_t>> out;
    // Each write becomes a pair of sector count and first sector. The sector number has 28 bits,
    // lowest byte first, with its top four in the low half of p[6].
    for (const Packet& p : sector_requests())
      if (p[1] == 'w') out.emplace_back(p[2], p[3] | (p[4] << 8) | (p[5] << 16) | ((p[6] & 0x0Fu) << 24));
    return out;
  }
};

TEST_F(FatWritebackTest, RootSectorOrSubdirectoryCluster) {
  // A sector holds 16 entries, so entry 17 is in the root's second sector, 301, and that sector
  // alone is written.
  session->writeback().Zapis_Katalgu(17);
  EXPECT_EQ(writes(), (std::vector<std::pair<unsigned, std::uint32_t>>{{1, 301}}));
  fake->written.clear();
  st().dir.In_subdir = 1;
  st().dir.Dir_count = 128;  // two clusters of four sectors
  st().dir.Clus_list.fill(0xFFFF);
  // The list holds cluster numbers less two, which is the offset into the data area: 400 + 5 * 4 =
  // 420 and 400 + 10 * 4 = 440. In a subdirectory the whole cluster around the entry is written.
  st().dir.Clus_list[0] = 5;               // cluster 7
  st().dir.Clus_list[1] = 10;              // cluster 12
  session->writeback().Zapis_Katalgu(17);  // sector 1 of the directory's first cluster
  session->writeback().Zapis_Katalgu(70);  // sector 4: its second cluster
  EXPECT_EQ(writes(), (std::vector<std::pair<unsigned, std::uint32_t>>{{4, 420}, {4, 440}}));
}

TEST_F(FatWritebackTest, BothFatsInOrder) {
  session->writeback().Zapis_FAT();
  // A FAT of 100 sectors goes out as 96 and 4, and the first copy is complete before the second
  // begins.
  EXPECT_EQ(writes(), (std::vector<std::pair<unsigned, std::uint32_t>>{{96, 100}, {4, 196}, {96, 200}, {4, 296}}));
}

TEST_F(FatWritebackTest, NothingWhileFsErrorOrWithoutAUsableGeometry) {
  st().sec.Fs_error = 1;
  session->writeback().Zapis_Katalgu(0);
  session->writeback().Zapis_FAT();
  EXPECT_TRUE(writes().empty());
  st().sec.Fs_error = 0;
  st().vol.Sec_per_clus = 0;  // what a mount that stopped half way leaves
  session->writeback().Zapis_Katalgu(0);
  session->writeback().Zapis_FAT();
  EXPECT_TRUE(writes().empty());
}

TEST_F(FatWritebackTest, AFailedFirstFatKeepsTheSecondUnwritten) {
  // Only writes are refused; other requests still get a good answer.
  answer_like_recorder([](const Packet& p) { return p[1] == 'w' ? Rep_not_rdy : Rep_sec_ok; });
  session->writeback().Zapis_FAT();
  // The refused packet is the first 96 sectors. Neither the remaining 4 of that FAT nor any of the
  // second copy may follow.
  EXPECT_EQ(writes().size(), 1u);
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back(), "Byly zmiany na VEM-XXX - Odczytaj ponownie PCC/HDD !");
}

}  // namespace
}  // namespace vem::test
