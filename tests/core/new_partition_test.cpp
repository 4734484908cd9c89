// New partitions on the emulator's image files: placement, sizes, the table entry, the boot
// sector and the empty volume, judged from the images themselves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/cp1250.h"
#include "disk/size_dialog.h"
#include "support/emu_session.h"

namespace vem::test {
namespace {

// Makes partitions through the session on emulated card and disk images and reads the raw sectors
// back, so that table, boot sector, FATs and root are checked apart from the program's own state.
// A test calls start() with the drive sizes, ident() to identify and mount a drive, then make(),
// which answers the questions and the size dialog. The refusal tests call forget_writes() just
// before make() and expect writes() to stay empty. The ui record collects messages, questions and
// dialog labels, so it is cleared wherever earlier steps would blur the check.
constexpr std::uint32_t kBigDisk = 156301488;
constexpr std::uint32_t kCap = 8388863;

// Adds access to the partition table as it stands in the image, without going through the copy the
// program holds in memory.
class NewPartitionTest : public EmuSessionTest {
 protected:
  // Copies the 16 bytes of table entry n, counted from 0, out of sector 0 of the disk or the card;
  // the table starts at byte 446.
  std::vector<std::uint8_t> entry(bool disk, int n) {
    const auto mbr = image(disk, 0);
    return {mbr.begin() + 446 + 16 * n, mbr.begin() + 446 + 16 * (n + 1)};
  }
};

struct PartCase {
  const char* what;
  EmuDrives drives;
  std::vector<std::uint16_t> before;  // partitions made first, at the size offered
  std::uint16_t drive;
  // Eighths taken off the offered size in the dialog: 32,768 with 6 leaves 2/8, which is 8192.
  int minus;
  std::uint32_t offered, chosen, first, count;  // chosen: as the dialog closed; count: as written
  std::uint8_t spc;
  std::uint16_t spf;
  // Follows from the other fields: the count less 1 boot sector, two FATs and 64 root sectors,
  // divided by spc. For the first case (998867 - 1 - 488 - 64) / 16 gives 62394.
  std::uint32_t clusters;
  std::vector<std::uint8_t> entry_head;  // the entry's first 8 bytes, when given
};

TEST_F(NewPartitionTest, PlacesSizesAndLaysOutTheNewVolume) {
  // A partition at 63 is offered 1133 sectors less than the drive has: 1,000,000 gives 998,867,
  // and 33,901 gives exactly 32,768. For HDD2, 8,387,776 is the largest size with 65,524 clusters
  // of 128 sectors; one sector more would make 65,525, which is beyond FAT16.
  const std::vector<PartCase> cases = {
      {"a card of 1,000,000 sectors kept at the offered size",
       drives(1000000, 0),
       {},
       0,
       0,
       998867,
       998867,
       63,
       998867,
       16,
       244,
       62394,
       {0x00, 0x01, 0x01, 0x00, 0x0E, 0x00, 0xC2, 0xDF}},
      {"HDD1 of a 156,301,488-sector disk",
       drives(0, kBigDisk),
       {},
       1,
       0,
       8387730,
       8387730,
       63,
       8387730,
       128,
       256,
       65524,
       {}},
      // The cap is offered; accepted, it is lowered to the largest size FAT16 can number.
      {"HDD2 behind it", drives(0, kBigDisk), {1}, 2, 0, kCap, kCap, 8387793, 8387776, 128, 256, 65524, {}},
      {"32,768 sectors lowered to the dialog's smallest size",
       drives(33901, 0),
       {},
       0,
       6,
       32768,
       8192,
       63,
       8192,
       1,
       250,
       7627,
       {}},
  };
  for (const PartCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs blank drives; images left by the case before would bring their partitions
    // along.
    std::filesystem::remove(card_image);
    std::filesystem::remove(disk_image);
    start(c.drives);
    const bool disk = c.drive != 0;
    for (std::uint16_t b : c.before) {
      ident(b);
      make(b);
    }
    ident(c.drive);
    // Labels from the partitions made first would otherwise satisfy the check that this dialog was
    // shown.
    ui.size_dialog_labels.clear();
    make(c.drive, c.minus);
    ASSERT_TRUE(ui.messages.empty()) << ui.messages.front();
    EXPECT_EQ(st().drive.Part_secs_max, c.offered);
    ASSERT_FALSE(ui.size_dialog_labels.empty());
    // 2048 sectors make one MB, rounded down. The dialog shows the size before it is lowered and
    // the question the one written, so for HDD2 they read 4096MB and 4095 MB.
    EXPECT_EQ(ui.size_dialog_labels.back(), std::to_string(c.chosen >> 11) + "MB Formatowac ?");
    ASSERT_GE(ui.questions.size(), 2u);
    EXPECT_EQ(ui.questions.back().text,
              std::to_string(c.count / 2048) + " MB - rozmiar nowej PARTYCJI \nKONTYNUOWAC ?");
    EXPECT_EQ(ui.questions.back().title, "Nowa Partycja");

    // The card has its one partition in entry 0; HDD1 to HDD4 use entries 0 to 3 of the disk's
    // table.
    const auto e = entry(disk, c.drive == 0 ? 0 : c.drive - 1);
    if (!c.entry_head.empty()) {
      // The start is head 1, sector 1, cylinder 0, which is sector 63. The end C2 DF is sector 2
      // of cylinder 0x3DF = 991 at head 0: 991 * 16 * 63 + 1 = 998,929, the last sector of 63 +
      // 998,867.
      EXPECT_EQ(std::vector<std::uint8_t>(e.begin(), e.begin() + 8), c.entry_head);
    }
    EXPECT_EQ(e[0], 0x00);
    EXPECT_EQ(e[4], 0x0E);
    EXPECT_EQ(ld32(&e[8]), c.first);
    EXPECT_EQ(ld32(&e[12]), c.count);

    const auto bs = image(disk, c.first);
    EXPECT_EQ(bs[13], c.spc);
    EXPECT_EQ(ld16(&bs[22]), c.spf);
    EXPECT_EQ(ld32(&bs[32]), c.count);
    // The media byte tells the two kinds of drive apart: 0xF8 on the disk, 0xF0 on the card.
    EXPECT_EQ(bs[21], disk ? 0xF8 : 0xF0);
    // Mounted again: the program's own count of the new volume's clusters.
    EXPECT_EQ(st().vol.Vol_mounted, 1);
    EXPECT_EQ(st().vol.Clus_count[c.drive], c.clusters);
    const auto fat1 = image(disk, c.first + 1), fat2 = image(disk, c.first + 1 + c.spf);
    // The first FAT word carries the cluster count less one, 62393 for the first case; the second
    // is an end mark.
    EXPECT_EQ(ld16(&fat1[0]), (c.clusters - 1) & 0xFFFF);
    EXPECT_EQ(ld16(&fat1[2]), 0xFFF8);
    EXPECT_EQ(fat1, fat2);
    // The root follows the boot sector and both FATs.
    const auto root = image(disk, c.first + 1 + 2u * c.spf);
    // The letter B is skipped: the card is A, HDD1 is C.
    const char letter = c.drive == 0 ? 'A' : static_cast<char>('B' + c.drive);
    EXPECT_EQ(std::string(root.begin(), root.begin() + 11), std::string("DYSK_") + letter + "     ");
    EXPECT_EQ(root[11], 0x08);
    EXPECT_EQ(form().items("ListBox1"), std::vector<std::string>{std::string("DYSK_") + letter + "  .    /   0"});
  }
}

TEST_F(NewPartitionTest, TheButtonAsksForItsDriveLetterAndTheTableEntriesBeforeTheTargetStay) {
  start(drives(0, 400000));
  const char* questions[] = {"Nowa PARTYCJA C: ?", "Nowa PARTYCJA D: ?", "Nowa PARTYCJA E: ?", "Nowa PARTYCJA F: ?"};
  for (std::uint16_t d = 1; d <= 4; ++d) {
    ident(d);
    // Cleared for each drive, since front() must be the button's question and not one from the
    // drive before.
    ui.questions.clear();
    make(d, 6);  // 2/8 of what is left, so that the next one finds room
    ASSERT_FALSE(ui.questions.empty());
    EXPECT_EQ(ui.questions.front().text, questions[d - 1]);
    EXPECT_EQ(ui.questions.front().title, "Nowa Partycja");
  }
  std::uint32_t next = 63;
  // The partitions have to lie end to end, the first at sector 63 and each next one where its
  // predecessor stops.
  for (int n = 0; n < 4; ++n) {
    const auto e = entry(true, n);
    EXPECT_EQ(ld32(&e[8]), next) << n;
    EXPECT_EQ(e[4], 0x0E) << n;
    next = ld32(&e[8]) + ld32(&e[12]);
  }
  // The end stays a cylinder of 16 * 63 sectors and 62 more short of the drive's end, here at
  // 398,930 or below. The card of 1,000,000 sectors ends by the same rule at 998,930.
  EXPECT_LE(next, 400000u - 16 * 63 - 63 + 1);
  // HDD2 made again: entries 3 and 4 are removed, entry 1 stays.
  const auto hdd1 = entry(true, 0);
  ident(2);
  make(2);
  EXPECT_EQ(entry(true, 0), hdd1);
  EXPECT_EQ(entry(true, 2), std::vector<std::uint8_t>(16, 0));
  EXPECT_EQ(entry(true, 3), std::vector<std::uint8_t>(16, 0));
  const auto mbr = image(true, 0);
  EXPECT_EQ(mbr[510], 0x55);
  EXPECT_EQ(mbr[511], 0xAA);
}

struct NothingCase {
  const char* what;
  EmuDrives drives;
  std::vector<std::uint16_t> before;
  std::uint16_t drive;
  bool dialog_shown;
  // Only 6 goes on to the size question; 7 is STOP, and 2 stands for closing the dialog in another
  // way.
  int result;                // of the size dialog
  std::deque<bool> answers;  // to the button's question, then the size question
  const char* message;       // what a person is told, when there is no room
};

TEST_F(NewPartitionTest, NothingIsWrittenWithoutRoomOrWithoutBothConfirmations) {
  // The limits are met to the sector: 33,900 sectors leave 32,767, one too few, where 33,901 are
  // enough in the test above. Behind the largest HDD1, which ends at 8,387,793, the disk of kCap
  // sectors has only 1070 left.
  const std::vector<NothingCase> cases = {
      {"HDD2 after a largest HDD1 on a disk of the cap's size", drives(0, kCap), {1}, 2, false, 6, {true, true},
       "Brak miejsca - PARTYCJA nie utworzona !"},
      {"HDD3 while entry 2 is empty", drives(0, 1000000), {1}, 3, false, 6, {true, true},
       "Brak poprzedniej PARTYCJI - PARTYCJA nie utworzona !"},
      {"a drive of 32,768 sectors", drives(32768, 0), {}, 0, false, 6, {true, true},
       "Dysk za maly - PARTYCJA nie utworzona !"},
      {"room for less than 32,768 sectors", drives(33900, 0), {}, 0, false, 6, {true, true},
       "Brak miejsca - PARTYCJA nie utworzona !"},
      {"STOP in the size dialog", drives(100000, 0), {}, 0, true, 7, {true, true}, nullptr},
      {"the dialog closed otherwise", drives(100000, 0), {}, 0, true, 2, {true, true}, nullptr},
      {"No to the button's question", drives(100000, 0), {}, 0, false, 6, {false}, nullptr},
      {"No to the size question", drives(100000, 0), {}, 0, true, 6, {true, false}, nullptr},
  };
  for (const NothingCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(card_image);
    std::filesystem::remove(disk_image);
    start(c.drives);
    for (std::uint16_t b : c.before) {
      ident(b);
      make(b);
    }
    ident(c.drive);
    // The partitions made first have written to the image; from here on only the refused attempt
    // counts.
    forget_writes();
    ui.size_dialog_labels.clear();
    ui.messages.clear();
    make(c.drive, 0, c.result, c.answers);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(!ui.size_dialog_labels.empty(), c.dialog_shown);
    // A Yes that finds no room is told so; an answer that declined needs no message.
    EXPECT_EQ(ui.messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    // stop() must separate lack of room from a declined answer, although both leave the outcome
    // not ok.
    EXPECT_EQ(session->new_partition().stop() == DiskStop::no_room, c.message != nullptr);
    EXPECT_FALSE(session->outcome().ok);
  }
}

TEST_F(NewPartitionTest, HDD2MadeWhileHDD1IsChosenIsFormattedThenHDD1IsShown) {
  start(drives(0, 1000000));
  ident(1);
  // Half of the offered size, so that HDD2 finds room behind it.
  make(1, 4);
  std::vector<std::string> edit11;
  // Registered after HDD1 is made, so that the list holds only the changes that making HDD2 brings
  // about.
  form().observe([&](std::string_view c) {
    if (c == "Edit11") edit11.push_back(form().text("Edit11"));
  });
  make(2);  // Drive_nr stays 1
  const auto e = entry(true, 1);
  const std::uint32_t first = ld32(&e[8]);
  const auto bs = image(true, first);
  const auto root = image(true, first + 1 + 2u * ld16(&bs[22]));
  EXPECT_EQ(std::string(root.begin(), root.begin() + 11), "DYSK_D     ");
  EXPECT_EQ(ld16(image(true, first + 1).data() + 2), 0xFFF8);
  EXPECT_EQ(st().sec.Act_drive, 1);
  EXPECT_EQ(form().text("Edit13"), "C:");
  // 0x3F is 63, the first sector of HDD1, not that of the volume just formatted.
  EXPECT_EQ(form().text("Edit8"), "PS:0000003F");
  EXPECT_EQ(form().items("ListBox1"), std::vector<std::string>{"DYSK_C  .    /   0"});
  // The new volume's FAT size, then the mounted one's.
  ASSERT_EQ(edit11.size(), 2u);
  char fats[16];
  std::snprintf(fats, sizeof fats, "FatS:%02X", ld16(&bs[22]));
  EXPECT_EQ(edit11[0], fats);
  EXPECT_EQ(edit11[1].substr(0, 3), "FS:");
}

TEST_F(NewPartitionTest, TheBootSectorIsTheNewVolumesWithASerialNumberAndSignature) {
  start(drives(200000, 0));
  // A fixed clock makes the serial number below predictable.
  session->set_clock([] { return local_time(2007, 6, 7, 14, 35, 42); });
  // A mounted volume of another kind leaves its extended fields in Boot_sec.
  st().Boot_sec[36] = 0x00;
  st().Boot_sec[38] = 0x28;
  ident(0);
  make(0);
  const auto bs = image(false, 63);
  EXPECT_EQ(std::vector<std::uint8_t>(bs.begin(), bs.begin() + 11),
            (std::vector<std::uint8_t>{0xEB, 0x3C, 0x90, 'm', 'k', 'd', 'o', 's', 'f', 's', 0}));
  EXPECT_EQ(ld16(&bs[11]), 512);
  EXPECT_EQ(ld16(&bs[14]), 1);
  EXPECT_EQ(bs[16], 2);
  EXPECT_EQ(ld16(&bs[17]), 1024);
  // The 16-bit sector count stays 0: this volume has 198,867 sectors, more than 16 bits hold, and
  // its size stands in the 32-bit field at byte 32.
  EXPECT_EQ(ld16(&bs[19]), 0);
  EXPECT_EQ(ld16(&bs[24]), 63);
  EXPECT_EQ(ld16(&bs[26]), 16);
  EXPECT_EQ(ld32(&bs[28]), 0u);
  EXPECT_EQ(bs[36], 0x80);
  EXPECT_EQ(bs[37], 0x00);
  // 0x29 says that serial number, label and type follow; the 0x28 planted above must not come
  // through.
  EXPECT_EQ(bs[38], 0x29);
  // Date and time in DOS form: 2007-06-07 is 27 << 9 | 6 << 5 | 7 = 0x36C7, and 14:35:42 is 14 <<
  // 11 | 35 << 5 | 21 = 0x7475, with seconds counted in twos. The two form one 32-bit number,
  // which is then XORed with 63.
  EXPECT_EQ(ld32(&bs[39]), ((0x36C7u << 16) | 0x7475u) ^ 63u);
  EXPECT_EQ(std::string(bs.begin() + 43, bs.begin() + 54), "           ");
  EXPECT_EQ(std::string(bs.begin() + 54, bs.begin() + 62), "FAT16   ");
  EXPECT_EQ(std::vector<std::uint8_t>(bs.begin() + 62, bs.begin() + 91),
            (std::vector<std::uint8_t>{0x0E, 0x1F, 0xBE, 0x5B, 0x7C, 0xAC, 0x22, 0xC0, 0x74, 0x0B,
                                       0x56, 0xB4, 0x0E, 0xBB, 0x07, 0x00, 0xCD, 0x10, 0x5E, 0xEB,
                                       0xF0, 0x32, 0xE4, 0xCD, 0x16, 0xCD, 0x19, 0xEB, 0xFE}));
  EXPECT_EQ(std::string(bs.begin() + 91, bs.begin() + 191),
            "This is not a bootable disk. is not a bootable disk. is not a bootable disk. is not a bootable dis\r\n");
  EXPECT_TRUE(std::all_of(bs.begin() + 191, bs.begin() + 510, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(bs[510], 0x55);
  EXPECT_EQ(bs[511], 0xAA);
}

TEST_F(NewPartitionTest, StartUpFillsTheBootSectorRecordWithTheNewVolumeDefaults) {
  start(drives(100000, 0));
  // No drive is identified first, so what is found here comes from start() alone.
  const auto& bs = st().Boot_sec;
  EXPECT_EQ(bs[0], 0xEB);
  EXPECT_EQ(std::string(bs.begin() + 3, bs.begin() + 10), "mkdosfs");
  // Bytes 11 to 42 hold sizes, geometry and serial number, which depend on the volume and stay
  // zero until one is made.
  EXPECT_TRUE(std::all_of(bs.begin() + 11, bs.begin() + 43, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(std::string(bs.begin() + 43, bs.begin() + 62), "           FAT16   ");
  EXPECT_EQ(bs[91], 'T');
  EXPECT_EQ(bs[510], 0x55);
}

TEST_F(NewPartitionTest, TheFatsOfANewVolumeAreWrittenWhateverAnEarlierWriteLatched) {
  start(drives(100000, 0));
  ident(0);
  // An earlier write past the drive's end was refused and latched Fs_error.
  st().sec.First_sec = st().sec.Last_sec = 100000;
  session->sectors().Write_n_sec();
  ASSERT_EQ(st().sec.Fs_error, 1);
  ui.messages.clear();
  make(0);
  EXPECT_TRUE(ui.messages.empty());
  const auto bs = image(false, 63);
  const std::uint16_t spf = ld16(&bs[22]);
  // Both FATs are read at full length, so that a write stopping after the first sector would show
  // as well.
  const auto fat1 = image(false, 64, spf), fat2 = image(false, 64 + spf, spf);
  EXPECT_EQ(ld16(&fat1[0]), st().vol.Clus_count[0] - 1);
  EXPECT_EQ(fat1, fat2);
}

TEST_F(NewPartitionTest, AFailedIdentificationRefusesInsteadOfUsingTheOtherDrivesSize) {
  start(drives(0, 1000000));
  ident(1);
  make(1);  // HDD1 is mounted; the disk's size and geometry are in Drive_secs
  // The card's identification fails outright when the link breaks.
  session->driver().close();
  forget_writes();
  ui.questions.clear();
  make(0);
  EXPECT_TRUE(writes().empty());
  // The refusal comes before the first question, so nobody confirms a partition that cannot be
  // placed.
  EXPECT_TRUE(ui.questions.empty());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], "Blad identyfikacji - PARTYCJA nie utworzona !");
  EXPECT_EQ(st().sec.Act_drive, 1);  // the mounted drive is still the one addressed
}

TEST_F(NewPartitionTest, ADriveWithoutCHSGeometryIsRefusedWithAText) {
  EmuDrives d = drives(100000, 0);
  // With no heads, the cylinder, head and sector fields of a table entry cannot be worked out.
  d.heads = 0;
  start(d);
  ident(0);
  forget_writes();
  make(0);
  EXPECT_TRUE(writes().empty());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], "Geometria 0 - brak CHS, PARTYCJA nie utworzona !");
}

TEST_F(NewPartitionTest, ANotReadyDriveSinceTheLastMountIsNotWrittenTo) {
  EmuDrives d = drives(100000, 0);
  d.faults.not_ready_at = 1;  // the mount's first read
  start(d);
  ident(0);
  // The error of the failed mount stays recorded, and make() refuses on it until the drive has
  // been read again.
  ASSERT_EQ(st().sec.Sec_error, 1u);
  ui.messages.clear();
  forget_writes();
  make(0);
  EXPECT_TRUE(writes().empty());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], "Byly zmiany na VEM-XXX - Odczytaj ponownie PCC/HDD !");
}

TEST_F(NewPartitionTest, AFailedReadOfTheDisksTablePlacesNothing) {
  // With the card's table in Mbr_sec, HDD2 would be placed behind the card's partition.
  EmuDrives d = drives(200000, 1000000);
  // Takes d by reference, so that the second run picks up the fault set in between. It leaves a
  // card with one partition and, after the last ident(), the card's table in memory.
  const auto up_to_the_button = [&] {
    start(d);
    ident(0);
    make(0);
    ident(0);
  };
  up_to_the_button();
  // The first run has no fault and serves to count the sector requests made up to the button.
  const std::uint32_t before = sector_requests();
  std::filesystem::remove(card_image);
  std::filesystem::remove(disk_image);
  d.faults.not_ready_at = before + 1;  // the disk's table read
  up_to_the_button();
  // The fault is set by request number, so the repeated run must arrive at the same count, or it
  // would strike some other read.
  ASSERT_EQ(sector_requests(), before);
  forget_writes();
  ui.messages.clear();
  ui.size_dialog_labels.clear();
  make(2);
  EXPECT_TRUE(writes().empty());
  EXPECT_TRUE(ui.size_dialog_labels.empty());
  ASSERT_EQ(ui.messages.size(), 1u);
  // The disk itself has no partition yet, so reading its table successfully would have ended in
  // the message about the missing previous partition instead.
  EXPECT_EQ(ui.messages[0], "Byly zmiany na VEM-XXX - Odczytaj ponownie PCC/HDD !");
}

}  // namespace
}  // namespace vem::test
