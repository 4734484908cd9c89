// Quick Format on the emulator's image files: what is written, what stays, and when it refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "support/emu_session.h"

namespace vem::test {
namespace {

class QuickFormatTest : public EmuSessionTest {
 protected:
  // The volume of partition entry n of the drive, from its boot sector on the image.
  struct Volume {
    std::uint32_t first, fat1, spf, root, data, spc;
  };
  Volume volume(bool disk, int n) {
    const auto mbr = image(disk, 0);
    Volume v{};
    v.first = ld32(&mbr[446 + 16 * n + 8]);
    const auto bs = image(disk, v.first);
    v.fat1 = v.first + ld16(&bs[14]);
    v.spf = ld16(&bs[22]);
    v.root = v.fat1 + 2 * v.spf;
    v.data = v.root + 64;
    v.spc = bs[13];
    return v;
  }
  // Earlier files: FAT chains, root entries and a data cluster, written past the program.
  void put_files(bool disk, const Volume& v) {
    std::vector<std::uint8_t> fat(512, 0);
    for (int c = 2; c < 200; ++c) st16(&fat[2 * c], c + 1);
    st16(&fat[2 * 200], 0xFFFF);
    put_image(disk, v.fat1, fat);
    put_image(disk, v.fat1 + v.spf, fat);
    std::vector<std::uint8_t> root(512 * 3, 0);
    for (std::size_t i = 0; i < root.size(); i += 32) {
      std::copy_n("OLDFILE WAV", 11, root.begin() + static_cast<long>(i));
      root[i + 11] = 0x20;
    }
    put_image(disk, v.root + 2, root);  // behind the label entry's sector, too
    put_image(disk, v.data, std::vector<std::uint8_t>(512, 0x5A));
  }
};

TEST_F(QuickFormatTest, HDD3FormattedOn7June2007GetsItsLabelStampAndEmptyFats) {
  start(drives(0, 1000000));
  for (std::uint16_t d = 1; d <= 3; ++d) {
    ident(d);
    make(d, 5);
  }
  const Volume v = volume(true, 2);
  put_files(true, v);
  ident(3);
  ASSERT_EQ(form().items("ListBox1").size(), 49u);  // the label and 48 old files
  const auto table = image(true, 0), boot = image(true, v.first);
  session->set_clock([] { return local_time(2007, 6, 7, 14, 35, 42); });
  forget_writes();
  ui.questions.clear();
  ui.yes_no = {true};
  session->dispatch("Button26Click");

  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0].text, "Zformatowc ?");
  EXPECT_EQ(ui.questions[0].title, "FORMATOWANIE");
  EXPECT_TRUE(ui.messages.empty());
  const auto root = image(true, v.root, 64);
  EXPECT_EQ(std::string(root.begin(), root.begin() + 11), "DYSK_E     ");
  EXPECT_EQ(root[11], 0x08);
  EXPECT_EQ(ld16(&root[22]), 0x7475);
  EXPECT_EQ(ld16(&root[24]), 0x36C7);
  EXPECT_EQ(ld16(&root[26]), 0);
  EXPECT_EQ(ld32(&root[28]), 0u);
  EXPECT_TRUE(std::all_of(root.begin() + 12, root.begin() + 22, [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(root.begin() + 32, root.end(), [](std::uint8_t b) { return b == 0; }));

  const std::uint16_t clusters = st().vol.Clus_count[3];
  for (std::uint32_t copy : {v.fat1, v.fat1 + v.spf}) {
    const auto fat = image(true, copy, v.spf);
    EXPECT_EQ(ld16(&fat[0]), clusters - 1);
    EXPECT_EQ(ld16(&fat[2]), 0xFFF8);
    EXPECT_TRUE(std::all_of(fat.begin() + 4, fat.end(), [](std::uint8_t b) { return b == 0; }));
  }
  // The table, the boot sector and the data area stay.
  EXPECT_EQ(image(true, 0), table);
  EXPECT_EQ(image(true, v.first), boot);
  EXPECT_EQ(image(true, v.data), std::vector<std::uint8_t>(512, 0x5A));
  // The root in one transfer, each FAT in one, then the label's sector. A transfer goes in
  // requests of 96 sectors and one of the rest.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  std::uint32_t last_count = 0;
  for (const SectorWrite& w : writes()) {
    if (last_count == 96 && ranges.back().first + ranges.back().second == w.lba) {
      ranges.back().second += w.count;
    } else {
      ranges.push_back({w.lba, w.count});
    }
    last_count = w.count;
  }
  EXPECT_EQ(ranges, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                        {v.root, 64}, {v.fat1, v.spf}, {v.fat1 + v.spf, v.spf}, {v.root, 1}}));
  // Mounted again: the empty root with its label, every cluster the free count looks at free.
  EXPECT_EQ(form().items("ListBox1"), std::vector<std::string>{"DYSK_E  .    /   0"});
  EXPECT_EQ(form().text("Label21"), std::to_string((clusters - 2) * v.spc / 2) + " kB");
}

// Entries in every sector of the root, its last one too: after the format only the label is
// listed, and no sector of the root holds an entry but the label's.
TEST_F(QuickFormatTest, EverySectorOfTheRootIsClearedItsLastOneToo) {
  start(drives(0, 1000000));
  ident(1);
  make(1, 5);
  const Volume v = volume(true, 0);
  std::vector<std::uint8_t> root(512 * 64, 0);
  for (std::size_t i = 0; i < root.size(); i += 32) {
    std::copy_n("OLDFILE WAV", 11, root.begin() + static_cast<long>(i));
    root[i] = static_cast<std::uint8_t>('A' + (i / 32) % 26);  // names of their own, as a listing wants
    root[i + 6] = static_cast<std::uint8_t>('A' + (i / 32 / 26) % 26);
    root[i + 11] = 0x20;
  }
  put_image(true, v.root, root);
  ident(1);
  ui.yes_no = {true};
  session->dispatch("Button26Click");
  const auto after = image(true, v.root, 64);
  EXPECT_EQ(after[11], 0x08);  // the label
  for (std::uint32_t s = 0; s < 64; ++s)
    EXPECT_TRUE(std::all_of(after.begin() + s * 512 + (s == 0 ? 32 : 0), after.begin() + (s + 1) * 512,
                            [](std::uint8_t b) { return b == 0; }))
        << "root sector " << s;
  EXPECT_EQ(form().items("ListBox1").size(), 1u);
}

TEST_F(QuickFormatTest, TheFatsAreWrittenWhateverAnEarlierWriteLatched) {
  start(drives(100000, 0));
  ident(0);
  make(0);
  const Volume v = volume(false, 0);
  put_files(false, v);
  ident(0);
  st().sec.First_sec = st().sec.Last_sec = 100000;  // a write past the card's end is refused
  session->sectors().Write_n_sec();
  ASSERT_EQ(st().sec.Fs_error, 1);
  ui.messages.clear();
  ui.yes_no = {true};
  session->dispatch("Button26Click");
  EXPECT_TRUE(ui.messages.empty());
  const auto fat1 = image(false, v.fat1, v.spf);
  EXPECT_EQ(ld16(&fat1[4]), 0);
  EXPECT_EQ(fat1, image(false, v.fat1 + v.spf, v.spf));
}

struct RefusalCase {
  const char* what;
  std::function<void()> before;
  std::vector<std::string> messages;
  std::size_t questions;
};

TEST_F(QuickFormatTest, NothingIsWrittenUnlessAMountMadeTheGeometryAndYesWasAnswered) {
  const std::string no_volume = "Brak zamontowanej partycji - najpierw Ident PCC/HDD lub RD Part !";
  const std::vector<RefusalCase> cases = {
      {"no drive identified", [] {}, {}, 0},
      {"a drive identified, nothing mounted since start-up", [this] { make(0, 0, 6, {false}); }, {no_volume}, 0},
      {"a mount that stopped at a boot sector it cannot use",
       [this] {
         ident(0);
         make(0);
         std::vector<std::uint8_t> bs = image(false, 63);
         bs[13] = 0;  // no sectors per cluster
         put_image(false, 63, bs);
         ident(0);
         ui.messages.clear();
       },
       {no_volume},
       0},
      {"No to the question",
       [this] {
         ident(0);
         make(0);
       },
       {},
       1},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(card_image);
    start(drives(100000, 0));
    ui.messages.clear();
    c.before();
    forget_writes();
    ui.questions.clear();
    ui.messages.clear();
    ui.yes_no = {false};
    session->dispatch("Button26Click");
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(ui.messages, c.messages);
    EXPECT_EQ(ui.questions.size(), c.questions);
  }
}

TEST_F(QuickFormatTest, ANewTableWhoseBootSectorWasNotWrittenIsNotFormatted) {
  EmuDrives d = drives(100000, 0);
  const auto up_to_the_second_partition = [&] {
    start(d);
    ident(0);
    make(0);
  };
  up_to_the_second_partition();
  const std::uint32_t before = sector_requests();
  std::filesystem::remove(card_image);
  d.faults.not_ready_at = before + 2;  // the second partition's boot sector write
  up_to_the_second_partition();
  make(0, 1);
  ASSERT_EQ(ui.messages, std::vector<std::string>{"Byly zmiany na VEM-XXX - Odczytaj ponownie PCC/HDD !"});
  ASSERT_EQ(writes().back().lba, 63u);
  // The old volume's geometry is still in memory, but the table on the card is the new one's.
  forget_writes();
  ui.messages.clear();
  ui.yes_no = {true};
  session->dispatch("Button26Click");
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Brak zamontowanej partycji - najpierw Ident PCC/HDD lub RD Part !"});
}

TEST_F(QuickFormatTest, APartitionQuestionAnsweredNoLeavesTheMountedVolumeTheOneFormatted) {
  start(drives(100000, 1000000));
  ident(0);
  make(0);
  ident(0);
  make(2, 0, 6, {false});  // "Partycja HDD2", then No
  forget_writes();
  ui.yes_no = {true};
  session->dispatch("Button26Click");
  ASSERT_FALSE(writes().empty());
  EXPECT_TRUE(std::none_of(writes().begin(), writes().end(), [](const SectorWrite& w) { return w.disk; }));
  EXPECT_EQ(form().items("ListBox1"), std::vector<std::string>{"DYSK_A  .    /   0"});
}

}  // namespace
}  // namespace vem::test
