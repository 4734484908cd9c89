// LBA to cylinder/head/sector and the packed field of partition entries.

#include <gtest/gtest.h>

#include <optional>

#include "disk/chs.h"
#include "model/state.h"

namespace vem {
namespace {

// Checks the conversion and the packed field on fixed geometries, with no drive behind them: the
// fixture fills one State, and the tests read results that depend on it. Drive 0 takes the Pcc
// geometry, drives 1 and 3 the Hdd one.
class ChsTest : public ::testing::Test {
 protected:
  State st;
  // Built before SetUp fills st, so it must see later changes to st; the refusal test relies on
  // that too.
  Chs chs{st};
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
  // Drive 0 has 4 x 32 = 128 sectors a cylinder: LBA 1000 leaves 104 after cylinder 7, hence head
  // 3, sector 8 + 1.
  for (const Case c :
       {Case{63, 1, 0, 1, 1, 0x0001}, Case{1032191, 1, 1023, 15, 63, 0xFFFF}, Case{0, 1, 0, 0, 1, 0x0001},
        Case{1032192, 1, 1024, 0, 1, 0x0001},  // cylinder 1024 is stored as 0
        Case{1032192 + 1008, 3, 1025, 0, 1, 0x0101}, Case{128, 0, 1, 0, 1, 0x0101}, Case{1000, 0, 7, 3, 9, 0x0709}}) {
    const std::optional<ChsAddress> at = chs.LBA_CHS(c.lba, c.drive);
    ASSERT_TRUE(at) << c.lba;
    EXPECT_EQ(*at, (ChsAddress{c.cyl, c.head, c.sec})) << c.lba;
    EXPECT_EQ(CHS_CylSec(*at), c.field) << c.lba;
  }
}

TEST_F(ChsTest, UnpacksTheField) {
  // The field holds no head, so it unpacks as 0.
  EXPECT_EQ(CylSec_CHS(0xFFFF), (ChsAddress{1023, 0, 63}));
  // Low byte 0x81: sector 1, cylinder bits 8..9 = 2; high byte 0x2A.
  EXPECT_EQ(CylSec_CHS(0x2A81), (ChsAddress{2 * 256 + 0x2A, 0, 1}));
}

TEST_F(ChsTest, RefusesAddressesPastTheDriveAndDrivesWithoutGeometry) {
  ASSERT_TRUE(chs.LBA_CHS(2000000, 1));
  EXPECT_FALSE(chs.LBA_CHS(2000001, 1));
  st.drive.Hdd_heads = 0;
  EXPECT_FALSE(chs.LBA_CHS(5000, 1));
  ASSERT_TRUE(chs.LBA_CHS(5000, 0));
  st.drive.Pcc_spt = 0;
  EXPECT_FALSE(chs.LBA_CHS(5000, 0));
}

}  // namespace
}  // namespace vem
