// Identification of the card and the disk.

#include <gtest/gtest.h>

#include <cstring>

#include "base/bytes.h"
#include "support/session_fixture.h"

namespace vem::test {
namespace {

FakeDriver::Bytes identify_data(std::uint32_t sectors, std::uint16_t heads, std::uint16_t spt, const char* model,
                                const char* serial) {
  FakeDriver::Bytes id(512, 0);
  st16(&id[6], heads);
  st16(&id[12], spt);
  std::memcpy(&id[20], serial, std::min<std::size_t>(20, std::strlen(serial)));
  std::memcpy(&id[54], model, std::min<std::size_t>(40, std::strlen(model)));
  st32(&id[120], sectors);
  return id;
}

class IdentTest : public FakeSessionTest {
 protected:
  void SetUp() override {
    start();
    session->ident().set_after_ident(nullptr);  // identification alone: the mount has its own tests
  }
  // Scripts the recorder's identify answers; piece > 0 cuts them into pieces.
  void answer_ident(FakeDriver::Bytes card, FakeDriver::Bytes disk, std::size_t piece = 0) {
    fake->on_write = [this, card, disk, piece](const FakeDriver::Bytes& w) {
      if (w.size() == 8 && w[1] == 'P') fake->send(card, 0, piece);
      if (w.size() == 8 && w[1] == 'H') fake->send(disk, 0, piece);
    };
  }
};

TEST_F(IdentTest, CardShowsSizeModelAndSerialAndKeepsItsGeometry) {
  for (std::size_t piece : {0u, 256u, 7u}) {
    answer_ident(identify_data(7831152, 16, 63, "VEM CARD 512MB      ", "SN-0001"), {}, piece);
    session->ident().IdentPCC();
    EXPECT_EQ(form().text("Edit5"), "00777E70 Sec") << piece;
    EXPECT_EQ(form().text("Edit6"), "3915576 kB");
    EXPECT_EQ(form().text("Label9"), "VEM CARD 512MB      ");  // blanks kept
    EXPECT_EQ(form().text("Label10"), "SN-0001");
    EXPECT_EQ(st().sec.Drive_secs, 7831152u);
    EXPECT_EQ(st().drive.Pcc_heads, 16);
    EXPECT_EQ(st().drive.Pcc_spt, 63);
    EXPECT_EQ(st().sec.Drive_nr, 0);
    EXPECT_EQ(st().link.Link_error, 0u);
  }
}

TEST_F(IdentTest, DiskButtonsChooseThePartitionAndTheCardReplacesOnlyTheSharedCount) {
  answer_ident(identify_data(1000000, 16, 63, "CARD", "1"), identify_data(156301488, 15, 62, "DISK", "2"));
  session->ident().set_after_ident({});  // identification alone, without the mount that follows
  session->dispatch("Button29Click");   // Ident HDD3
  EXPECT_EQ(st().sec.Drive_nr, 3);
  EXPECT_EQ(st().sec.Drive_secs, 156301488u);
  session->dispatch("Button18Click");
  EXPECT_EQ(st().sec.Drive_secs, 1000000u);
  EXPECT_EQ(st().drive.Hdd_heads, 15);
  EXPECT_EQ(st().drive.Hdd_spt, 62);
  EXPECT_EQ(st().sec.Drive_nr, 0);
}

TEST_F(IdentTest, AModelFieldStartingWithZeroShowsEmpty) {
  answer_ident(identify_data(1000, 1, 1, "", "X"), {});
  session->ident().IdentPCC();
  EXPECT_EQ(form().text("Label9"), "");
}

TEST_F(IdentTest, SilenceOrAFailedSendLeavesTheDriveAsItWas) {
  answer_ident(identify_data(5000, 4, 32, "A", "B"), {});
  session->ident().IdentPCC();
  fake->on_write = nullptr;  // the recorder takes the request and says nothing
  session->ident().IdentPCC();
  EXPECT_EQ(form().text("Label1"), "Error");
  EXPECT_EQ(form().text("Label5"), "TIMEOUT");
  EXPECT_EQ(st().sec.Drive_secs, 5000u);
  EXPECT_EQ(form().text("Edit5"), "00001388 Sec");
  EXPECT_EQ(st().link.Link_error, 0u);  // identification never reports through Link_error

  fake->fail_write_at = fake->writes + 1;
  session->ident().IdentPCC();
  EXPECT_EQ(form().text("Label1"), "Error");
  EXPECT_EQ(st().sec.Drive_secs, 5000u);
}

}  // namespace
}  // namespace vem::test
