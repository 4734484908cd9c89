// LBA to cylinder/head/sector and the packed field of partition entries.

#include <gtest/gtest.h>

#include "model/outcome.h"
#include "model/form_model.h"
#include "support/scripted_ui.h"
#include "model/state.h"
#include "disk/chs.h"

namespace vem {
namespace {

// Runs one Chs object on a shared State with fixed geometries and checks what it leaves in
// st.drive. LBA_CHS stores its result there, CHS_CylSec packs those stored values, and CylSec_CHS
// fills them again from a packed field, so a conversion has to come before the packing. Drive 0 is
// computed with the 4 x 32 Pcc geometry, drives 1 and 3 with the 16 x 63 Hdd one.
class ChsTest : public ::testing::Test {
 protected:
  State st;
  FormModel form;
  ScriptedUi ui;
  Outcome outcome;
  Chs chs{Env{st, form, ui, outcome}};
  void SetUp() override {
    st.drive.Hdd_heads = 16;
    st.drive.Hdd_spt = 63;
    st.drive.Pcc_heads = 4;
    st.drive.Pcc_spt = 32;
    st.sec.Drive_secs = 2000000;
  }
};

TEST_F(ChsTest, ConvertsAndPacks) {
  struct Case {
    std::uint32_t lba;
    int drive;
    int cyl, head, sec;
    std::uint16_t field;
  };
  // On drive 1 a cylinder is 16 * 63 = 1008 sectors: 1032191 = 1023 * 1008 + 15 * 63 + 62, and
  // sectors count from 1, hence 63.
  for (const Case c :
       {Case{63, 1, 0, 1, 1, 0x0001}, Case{1032191, 1, 1023, 15, 63, 0xFFFF}, Case{0, 1, 0, 0, 1, 0x0001},
        Case{1032192, 1, 1024, 0, 1, 0x0001},  // cylinder 1024 is stored as 0
        Case{1032192 + 1008, 3, 1025, 0, 1, 0x0101}, Case{128, 0, 1, 0, 1, 0x0101}, Case{1000, 0, 7, 3, 9, 0x0709}}) {
    ASSERT_TRUE(chs.LBA_CHS(c.lba, c.drive)) << c.lba;
    EXPECT_EQ(st.drive.Chs_cyl, c.cyl) << c.lba;
    EXPECT_EQ(st.drive.Chs_head, c.head) << c.lba;
    EXPECT_EQ(st.drive.Chs_sec, c.sec) << c.lba;
    EXPECT_EQ(chs.CHS_CylSec(), c.field) << c.lba;
  }
}

TEST_F(ChsTest, UnpacksTheField) {
  chs.CylSec_CHS(0xFFFF);
  EXPECT_EQ(st.drive.Chs_cyl, 1023);
  EXPECT_EQ(st.drive.Chs_sec, 63);
  chs.CylSec_CHS(0x2A81);  // low byte 0x81: sector 1, cylinder bits 8..9 = 2; high byte 0x2A
  EXPECT_EQ(st.drive.Chs_cyl, 2 * 256 + 0x2A);
  EXPECT_EQ(st.drive.Chs_sec, 1);
}

TEST_F(ChsTest, RefusesAddressesPastTheDriveAndDrivesWithoutGeometry) {
  // Leaves head 1 behind as a marker. The refused addresses would give heads 2, 15 and 0, so an
  // overwritten result would show.
  ASSERT_TRUE(chs.LBA_CHS(63, 1));
  EXPECT_FALSE(chs.LBA_CHS(2000001, 1));
  EXPECT_EQ(st.drive.Chs_head, 1);  // unchanged
  st.drive.Hdd_heads = 0;
  EXPECT_FALSE(chs.LBA_CHS(5000, 1));
  EXPECT_EQ(form.text("Label5"), "Geometria 0 - brak CHS !");
  EXPECT_EQ(st.drive.Chs_head, 1);
  st.drive.Pcc_spt = 0;
  EXPECT_FALSE(chs.LBA_CHS(5000, 0));
  EXPECT_EQ(st.drive.Chs_head, 1);
}

}  // namespace
}  // namespace vem
