// The mount on the emulator: partition entries, geometry, refusals and reads that fail half way.

#include <gtest/gtest.h>

#include <cstring>

#include "base/bytes.h"
#include "disk/mount.h"
#include "fat/volume.h"
#include "support/emu_session.h"
#include "support/session_fixture.h"

namespace vem::test {
namespace {

class MountTest : public EmuSessionTest {
 protected:
  // A card with one volume holding a file and a directory.
  FatImage card_image(const std::string& name = "card.img") {
    return file_and_directory_card(path(name));
  }
};

TEST_F(MountTest, ShowsTheEntryMountsTheVolumeAndListsItsRoot) {
  FatImage card = card_image();
  start(card.path());
  ident(0);
  EXPECT_EQ(form().text("Edit7"), "10000 kB");
  EXPECT_EQ(form().text("Edit8"), "PS:0000003F");
  EXPECT_EQ(form().text("Edit9"), "ID:06");
  EXPECT_EQ(form().text("Edit10"), "SPC:04");
  EXPECT_EQ(form().text("Edit11"), "FS:14");
  EXPECT_EQ(form().text("Edit13"), "A:");
  EXPECT_EQ(items(), (std::vector<std::string>{"MUSIC   .    / <D>", "Nagranie 1.wav / 5k0"}));
  const VolumeState& v = st().vol;
  EXPECT_EQ(v.Vol_mounted, 1);
  EXPECT_EQ(v.Part_start, 63u);
  EXPECT_EQ(v.Fat1_start, card.fat1());
  EXPECT_EQ(v.Fat2_start, card.fat1() + card.fat_secs());
  EXPECT_EQ(v.Root_start, card.root());
  EXPECT_EQ(v.Root_secs, 32u);
  EXPECT_EQ(v.Data_start, card.data());
  EXPECT_EQ(v.Clus_count[0], card.clusters());
  EXPECT_EQ(st().dir.Dir_count, 512u);
  EXPECT_EQ(st().sec.Act_drive, 0);
  // Clusters 2..top-1 less the three in use, 4 sectors each.
  EXPECT_EQ(form().text("Label21"), std::to_string((card.clusters() - 2 - 3) * 2) + " kB");
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MountTest, TheGeometryOfALargePartition) {
  FatImage disk(path("disk.img"), 2000063 + 1000);
  disk.add(0,
           {.lba = 63, .sectors = 2000000, .sec_per_clus = 32, .reserved = 1, .fat_secs = 245, .root_entries = 1024});
  start({}, disk.path());
  ident(1);
  EXPECT_EQ(st().vol.Root_secs, 64u);
  EXPECT_EQ(st().vol.Data_start, 63u + 555);
  EXPECT_EQ(st().vol.Clus_count[1], 62482);
  EXPECT_EQ(form().text("Edit13"), "C:");
  EXPECT_EQ(form().text("Label21"), std::to_string(62480 * 16) + " kB");
}

TEST_F(MountTest, AnEmptyEntryKeepsThePreviousVolume) {
  FatImage disk(path("disk.img"), 40000);
  disk.add(0, {.lba = 63, .sectors = 20000});
  disk.root_entries(entries([](DirWriter& w) { w.put(short_entry("ON_HDD1 TXT", 0x20, 0, 1)); }));
  disk.add(2, {.lba = 30000, .sectors = 5000, .type = 0x83}, false);
  start({}, disk.path());
  ident(1);
  ASSERT_EQ(form().text("Edit13"), "C:");
  ident(2);  // entry 2 is empty
  EXPECT_EQ(form().text("Edit7"), "0 kB");
  EXPECT_EQ(form().text("Edit8"), "PS:00000000");
  EXPECT_EQ(form().text("Edit9"), "ID:00");
  EXPECT_EQ(form().text("Edit13"), "C:");
  EXPECT_EQ(st().sec.Act_drive, 1);
  EXPECT_EQ(st().vol.Vol_mounted, 1);
  EXPECT_EQ(items(), std::vector<std::string>{"ON_HDD1 .TXT /   1"});
  ident(3);  // a partition of another type: its entry shows, its boot sector is no FAT16 one
  EXPECT_EQ(form().text("Edit9"), "ID:83");
  EXPECT_EQ(form().text("Edit8"), "PS:00007530");
  EXPECT_EQ(form().text("Edit13"), "Error");
}

TEST_F(MountTest, AnEmptyEntryDoesNotReleaseTheWritesOfTheVolumeThatStays) {
  FatImage disk(path("disk.img"), 40000);
  disk.add(0, {.lba = 63, .sectors = 20000});
  start({}, disk.path());
  ident(1);
  st().sec.Fs_error = 1;  // an earlier operation ran out of room: Fat_buf is not what the drive holds
  set_fat_entry(st(), 7, 0x1234);
  ident(2);
  EXPECT_EQ(st().sec.Fs_error, 1);
  session->writeback().Zapis_FAT();
  EXPECT_EQ(disk.fat(7), 0);
}

// The report says what the window shows, field by field, and why a mount that did not happen did not.
TEST_F(MountTest, TheReportCarriesTheShownFieldsTheLabelAndWhyNothingMounted) {
  FatImage disk(path("disk.img"), 40000);
  disk.add(0, {.lba = 63, .sectors = 20000});
  disk.root_entries(entries([](DirWriter& w) {
    w.put(short_entry("ON_HDD1 TXT", 0x20, 0, 1)).put(short_entry("RECORDINGS ", 0x08));
  }));
  disk.add(2, {.lba = 30000, .sectors = 5000, .type = 0x83}, false);
  start({}, disk.path());
  const struct {
    int drive;
    bool found, mounted;
    const char* label;
    Why why;
    const char* failure;  // its text
  } cases[] = {
      {1, true, true, "RECORDINGS ", Why::none, ""},
      {2, false, false, "", Why::empty_partition_entry, "empty partition entry (0 kB PS:00000000 ID:00)"},
      // No boot sector behind the entry: zero bytes per sector.
      {3, true, false, "", Why::boot_sector_sector_size, "Bledny Boot Sector: bajtow na sektor rozne od 512 !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drive);
    ident(c.drive);
    const MountReport& r = session->mount().report();
    EXPECT_TRUE(r.entry_read);
    EXPECT_EQ(r.partition_found, c.found);
    EXPECT_EQ(r.mounted, c.mounted);
    EXPECT_EQ(r.size, form().text("Edit7"));
    EXPECT_EQ(r.start, form().text("Edit8"));
    EXPECT_EQ(r.system_id, form().text("Edit9"));
    EXPECT_EQ(r.letter, form().text("Edit13"));
    EXPECT_EQ(r.label, c.label);
    EXPECT_EQ(r.failure.code, c.why) << r.failure;
    EXPECT_EQ(r.failure.text(), c.failure);
    if (c.mounted) {
      EXPECT_EQ(r.sec_per_clus, form().text("Edit10"));
      EXPECT_EQ(r.fat_size, form().text("Edit11"));
      EXPECT_EQ(std::to_string(r.free_kib) + " kB", form().text("Label21"));
      EXPECT_GT(r.free_kib, 0u);
    } else {
      EXPECT_EQ(r.free_kib, 0u);
    }
  }
}

TEST_F(MountTest, CardAndFirstDiskPartitionKeepTheirClusterCountsApart) {
  FatImage card(path("card.img"), 40000);
  card.add(0, {.lba = 63, .sectors = 20000, .sec_per_clus = 4});
  FatImage disk(path("disk.img"), 40000);
  disk.add(0, {.lba = 100, .sectors = 30000, .sec_per_clus = 2});  // FAT16: at least 4085 clusters
  start(card.path(), disk.path());
  ident(0);
  ident(1);
  EXPECT_EQ(st().vol.Clus_count[0], card.clusters());
  EXPECT_EQ(st().vol.Clus_count[1], disk.clusters());
  EXPECT_NE(card.clusters(), disk.clusters());
}

// Files selected on the card, then HDD1 identified: the selection texts and counts of the card's
// list go, so nothing shown or copied next refers to the card's files.
TEST_F(MountTest, ADriveChangeForgetsThePreviousListsSelection) {
  FatImage card = card_image();
  FatImage disk(path("disk.img"), 40000);
  disk.add(0, {.lba = 100, .sectors = 30000});
  start(card.path(), disk.path());
  ident(0);
  click("Nagranie 1.wav");
  ASSERT_EQ(form().text("Label14"), "1/ 4 kB");
  ASSERT_EQ(form().text("Label12"), "Nagranie 1.wav / 5k0");
  ident(1);
  EXPECT_EQ(form().text("Edit13"), "C:");
  EXPECT_EQ(form().text("Label14"), "0/ 0 kB");
  EXPECT_EQ(form().text("Label12"), "");
  EXPECT_EQ(st().nav.Rec_sel_count, 0);
  EXPECT_EQ(st().nav.Rec_sel_kib, 0u);
  EXPECT_EQ(st().nav.Dir_click, 0);
}

TEST_F(MountTest, RefusesBootSectorsTheBuffersCannotTake) {
  struct Case {
    VolumeSpec spec;
    const char* message;
  };
  const char* size = "Bledny Boot Sector: bajtow na sektor rozne od 512 !";
  const std::vector<Case> cases = {
      {{.bytes_per_sec = 0}, size},
      {{.bytes_per_sec = 1024}, size},
      {{.sec_per_clus = 0}, "Bledny Boot Sector: 0 sektorow na klaster !"},
      {{.reserved = 0}, "Bledny Boot Sector: brak sektorow zarezerwowanych !"},
      {{.fat_secs = -1}, "Bledny Boot Sector: rozmiar FAT poza 1..512 sektorow !"},
      {{.fat_secs = 513}, "Bledny Boot Sector: rozmiar FAT poza 1..512 sektorow !"},
      {{.root_entries = 4097}, "Bledny Boot Sector: katalog glowny ponad 4096 wpisow !"},
      {{.root_entries = -2}, "Bledny Boot Sector: katalog glowny ponad 4096 wpisow !"},
      {{.sectors = 30}, "Bledny Boot Sector: partycja mniejsza niz FAT i katalog !"},
      {{.fat_secs = 1}, "Bledny Boot Sector: FAT za mala na wszystkie klastry !"},
      // 1 reserved, two FATs of 20 and a root of 32 sectors: 73 sectors in front of cluster 2.
      // 5119 clusters need 5121 entries, one more than 20 sectors hold.
      {{.sectors = 73 + 5119, .sec_per_clus = 1, .fat_secs = 20}, "Bledny Boot Sector: FAT za mala na wszystkie klastry !"},
      // FAT12 by its cluster count, whatever its type text says: with a FAT big enough for
      // 16-bit entries, with a one-sector FAT, and one cluster below FAT16's first count.
      {{.sectors = 16000}, "Wolumin FAT12 - obslugiwany jest tylko FAT16 !"},
      {{.sectors = 1200, .fat_secs = 1}, "Wolumin FAT12 - obslugiwany jest tylko FAT16 !"},
      {{.sectors = 73 + 4084, .sec_per_clus = 1, .fat_secs = 20}, "Wolumin FAT12 - obslugiwany jest tylko FAT16 !"},
      {{.sectors = 73 + 65525, .sec_per_clus = 1, .fat_secs = 20}, "Wolumin FAT32 - obslugiwany jest tylko FAT16 !"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FatImage card = card_image("card" + std::to_string(n) + ".img");
    FatImage disk(path("disk" + std::to_string(n++) + ".img"), 40000);
    VolumeSpec bad = c.spec;
    bad.lba = 1000;
    disk.add(0, bad);
    start(card.path(), disk.path());
    ident(0);
    ASSERT_EQ(st().vol.Vol_mounted, 1);
    ident(1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], c.message);
    EXPECT_EQ(st().vol.Vol_mounted, 0);
    EXPECT_FALSE(volume_usable(st()));
    EXPECT_EQ(form().text("Edit13"), "Error");
    EXPECT_TRUE(items().empty());
    // Nothing of the card's volume is written with the disk's half-read state.
    const auto before = card.read(card.fat1(), card.fat_secs() * 2);
    set_fat_entry(st(), 9, 0xFFFF);
    session->writeback().Zapis_FAT();
    session->writeback().Zapis_Katalgu(0);
    EXPECT_EQ(card.read(card.fat1(), card.fat_secs() * 2), before);
    session.reset();
    ui.messages.clear();
  }
}

TEST_F(MountTest, MountsFat16AtTheEdgesOfItsClusterCountAndOfItsFat) {
  // 73 sectors in front of cluster 2 (see above): FAT16's first count, and a FAT that holds
  // every entry with none to spare.
  for (const std::uint32_t clusters : {4085u, 5118u}) {
    SCOPED_TRACE(clusters);
    FatImage card(path("edge" + std::to_string(clusters) + ".img"), 10000);
    card.add(0, {.sectors = 73 + clusters, .sec_per_clus = 1, .fat_secs = 20});
    start(card.path());
    ident(0);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(st().vol.Vol_mounted, 1);
    EXPECT_EQ(st().vol.Clus_count[0], clusters);
    session.reset();
  }
}

TEST_F(MountTest, AFat32BootSectorIsRefusedByItsEmptyFat16SizeField) {
  FatImage card(path("fat32.img"), 40000);
  card.add(0, {});
  card.write(63, {0, 0}, 22);  // sectors per FAT (16 bit) 0: the FAT size lies in the FAT32 fields
  start(card.path());
  ident(0);
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Wolumin FAT32 - obslugiwany jest tylko FAT16 !"});
  EXPECT_EQ(st().vol.Vol_mounted, 0);
  EXPECT_FALSE(volume_usable(st()));
}

TEST_F(MountTest, AReadThatFailsHalfWayLeavesNoVolume) {
  // The card mount takes sector requests 1 (table), 2 (boot sector), 3 (FAT) and 4 (root); the
  // disk mount after it 5..8 the same way.
  for (std::uint32_t at : {5u, 6u, 7u, 8u}) {
    SCOPED_TRACE(at);
    FatImage card = card_image("card" + std::to_string(at) + ".img");
    FatImage disk(path("disk" + std::to_string(at) + ".img"), 40000);
    disk.add(0, {.lba = 2000});
    disk.root_entries(entries([](DirWriter& w) { w.put(short_entry("DISKFILETXT", 0x20, 0, 1)); }));
    start(card.path(), disk.path(), {.not_ready_at = at});
    ident(0);
    ASSERT_EQ(st().vol.Vol_mounted, 1);
    const auto card_mbr = card.read(0, 1);
    ident(1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Byly zmiany na VEM-XXX - Odczytaj ponownie PCC/HDD !");
    EXPECT_EQ(st().vol.Vol_mounted, 0);
    EXPECT_FALSE(volume_usable(st()));
    EXPECT_EQ(form().text("Edit13"), "Error");
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(st().dir.Dir_count, 0u);
    if (at == 5) {  // the table was not read: Mbr_sec is still the card's
      EXPECT_TRUE(std::equal(card_mbr.begin(), card_mbr.end(), st().Mbr_sec.begin()));
    }
    session.reset();
    ui.messages.clear();
  }
}

TEST_F(MountTest, AnEntryPastTheDriveIsNotRead) {
  FatImage disk(path("disk.img"), 40000);
  disk.add(0, {.lba = 0xFFFFFF00u, .sectors = 1000}, false);
  start({}, disk.path());
  ident(1);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], "Partycja poza dyskiem !");
  EXPECT_EQ(form().text("Edit13"), "Error");
}

// Requests address 2^28 sectors: a volume whose last sector is 2^28 - 1 mounts, one whose last
// sector is 2^28 is refused before anything of it is read.
TEST_F(MountTest, AVolumeReachingPastWhatARequestAddressesIsRefused) {
  constexpr std::uint32_t kLimit = 1u << 28;
  for (const std::uint32_t last : {kLimit - 1, kLimit}) {
    SCOPED_TRACE(last);
    FatImage disk(path("disk.img"), kLimit + 100);
    disk.add(0, {.lba = kLimit - 40000, .sectors = last - (kLimit - 40000) + 1});
    ui.messages.clear();
    start({}, disk.path());
    ident(1);
    if (last < kLimit) {
      EXPECT_EQ(st().vol.Vol_mounted, 1);
      EXPECT_TRUE(ui.messages.empty());
    } else {
      EXPECT_EQ(st().vol.Vol_mounted, 0);
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0], "Partycja poza zasiegiem LBA28 !");
      EXPECT_EQ(session->mount().report().failure, Reason(Why::partition_past_lba28));
      EXPECT_EQ(st().link.Link_error, 0);  // refused by the mount, not by the link
    }
  }
}

class MountWithoutDriveTest : public FakeSessionTest {};

TEST_F(MountWithoutDriveTest, ShowsOnlyTheDriveLetter) {
  start();
  answer_like_recorder();
  session->dispatch("Button21Click");
  EXPECT_EQ(form().text("Edit13"), "A:");
  st().sec.Drive_nr = 3;
  session->dispatch("Button21Click");
  EXPECT_EQ(form().text("Edit13"), "C:");
  EXPECT_EQ(st().sec.Act_drive, 1);
  // The table was never read: nothing of an entry is reported.
  EXPECT_FALSE(session->mount().report().entry_read);
  EXPECT_EQ(session->mount().report().failure, Reason(Why::no_drive_sectors));
  // Nothing mounted: MD and DEL have nothing to work on.
  form().set_text("Edit12", "NEW_DIR");
  session->dispatch("Button11Click");
  session->dispatch("Button10Click");
  EXPECT_TRUE(sector_requests().empty());
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace vem::test
