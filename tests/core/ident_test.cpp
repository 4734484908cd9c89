// Identification of the card and the disk.

#include <gtest/gtest.h>

#include <cstring>

#include "base/bytes.h"
#include "disk/ident.h"
#include "model/outcome.h"
#include "support/session_fixture.h"

namespace vem::test {
namespace {

// Feeds the session made-up 512-byte identify answers through the fake driver and checks what
// identification leaves in the form, the drive state, the report and the outcome. A test installs
// the scripted answers first, then identifies either by a direct IdentPCC call or by dispatching a
// button, and the fake replies from inside the write that carries the request. State lasts from
// one identification to the next within a test, and several cases rely on that to show which
// values survive.
FakeDriver::Bytes identify_data(std::uint32_t sectors, std::uint16_t heads, std::uint16_t spt, const char* model,
                                const char* serial) {
  // The zero fill matters: a serial or model shorter than its field is ended by the zeros behind
  // it, so "SN-0001" reads back without padding.
  FakeDriver::Bytes id(512, 0);
  st16(&id[6], heads);
  st16(&id[12], spt);
  // Copies at most the field's 20 bytes and no terminator, so a longer serial cannot run on
  // towards the model at 54.
  std::memcpy(&id[20], serial, std::min<std::size_t>(20, std::strlen(serial)));
  std::memcpy(&id[54], model, std::min<std::size_t>(40, std::strlen(model)));
  st32(&id[120], sectors);
  return id;
}

class IdentTest : public FakeSessionTest {
 protected:
  void SetUp() override {
    start();
    session->disk_buttons().set_after_ident(nullptr);  // identification alone: the mount has its own tests
  }
  // Scripts the recorder's identify answers; piece > 0 cuts them into pieces.
  void answer_ident(FakeDriver::Bytes card, FakeDriver::Bytes disk, std::size_t piece = 0) {
    // The answers are captured by value, so the script outlives the caller's temporaries. Calling
    // this again replaces the earlier script.
    fake->on_write = [this, card, disk, piece](const FakeDriver::Bytes& w) {
      // Only 8-byte writes count as requests; their second byte picks the card's answer or the
      // disk's.
      if (w.size() == 8 && w[1] == 'P') fake->send(card, 0, piece);
      if (w.size() == 8 && w[1] == 'H') fake->send(disk, 0, piece);
    };
  }
};

TEST_F(IdentTest, CardShowsSizeModelAndSerialAndKeepsItsGeometry) {
  // Piece 0 sends the answer whole, 256 halves it, and 7 gives 73 pieces plus a last single byte;
  // the result must be the same each time.
  for (std::size_t piece : {0u, 256u, 7u}) {
    answer_ident(identify_data(7831152, 16, 63, "VEM CARD 512MB      ", "SN-0001"), {}, piece);
    session->ident().IdentPCC();
    EXPECT_EQ(form().text("Edit5"), "00777E70 Sec") << piece;
    // Two 512-byte sectors make a kB: 7831152 / 2 = 3915576.
    EXPECT_EQ(form().text("Edit6"), "3915576 kB");
    EXPECT_EQ(form().text("Label9"), "VEM CARD 512MB      ");  // blanks kept
    EXPECT_EQ(form().text("Label10"), "SN-0001");
    const IdentReport& r = session->ident().report();
    EXPECT_EQ(r.model, "VEM CARD 512MB      ");
    EXPECT_EQ(r.serial, "SN-0001");
    EXPECT_EQ(r.sectors, 7831152u);
    EXPECT_EQ(sectors_text(r.sectors), "00777E70 Sec");
    EXPECT_EQ(capacity_text(r.sectors), "3915576 kB");
    EXPECT_EQ(st().sec.Drive_secs, 7831152u);
    EXPECT_EQ(st().drive.Pcc_heads, 16);
    EXPECT_EQ(st().drive.Pcc_spt, 63);
    EXPECT_EQ(st().sec.Drive_nr, 0);
    EXPECT_EQ(st().link.Link_error, 0u);
  }
}

TEST_F(IdentTest, DiskButtonsChooseThePartitionAndTheCardReplacesOnlyTheSharedCount) {
  answer_ident(identify_data(1000000, 16, 63, "CARD", "1"), identify_data(156301488, 15, 62, "DISK", "2"));
  session->disk_buttons().set_after_ident({});  // identification alone, without the mount that follows
  session->dispatch("Button29Click");   // Ident HDD3
  EXPECT_EQ(st().sec.Drive_nr, 3);
  EXPECT_EQ(st().sec.Drive_secs, 156301488u);
  session->dispatch("Button18Click");
  EXPECT_EQ(st().sec.Drive_secs, 1000000u);
  // Drive_secs now holds the card's count, while the disk's heads and sectors per track remain
  // from the first identification.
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
  // This successful run sets the 5000 sectors (hex 1388) that both failures below must leave
  // alone.
  session->ident().IdentPCC();
  fake->on_write = nullptr;  // the recorder takes the request and says nothing
  session->ident().IdentPCC();
  EXPECT_EQ(form().text("Label1"), "Error");
  EXPECT_EQ(form().text("Label5"), "TIMEOUT");
  EXPECT_EQ(st().sec.Drive_secs, 5000u);
  EXPECT_EQ(form().text("Edit5"), "00001388 Sec");
  EXPECT_EQ(st().link.Link_error, 0u);  // identification never reports through Link_error

  // Counts from the writes already made, so exactly the next request fails.
  fake->fail_write_at = fake->writes + 1;
  session->ident().IdentPCC();
  EXPECT_EQ(form().text("Label1"), "Error");
  EXPECT_EQ(st().sec.Drive_secs, 5000u);
}

// The packets address 2^28 sectors; a drive reporting more (or garbage) is held to that, and told.
TEST_F(IdentTest, ADriveReportingMoreThanThePacketsAddressIsHeldAndTold) {
  struct Case {
    std::uint32_t reported, held;
    bool told;
  };
  // The limit is a count: 0x10000000 sectors end at address 0x0FFFFFFF and still fit, while one
  // more is cut back and reported.
  for (const Case& c : {Case{0x10000000, 0x10000000, false}, Case{0x10000001, 0x10000000, true},
                        Case{0xFFFFFFFF, 0x10000000, true}, Case{7831152, 7831152, false}}) {
    SCOPED_TRACE(c.reported);
    // Messages pile up across cases, and the count below is per case.
    ui.messages.clear();
    answer_ident(identify_data(c.reported, 16, 63, "BIG", "1"), {});
    session->dispatch("Button18Click");
    EXPECT_EQ(st().sec.Drive_secs, c.held);
    EXPECT_EQ(session->ident().report().reported_secs, c.reported);
    EXPECT_EQ(session->ident().report().sectors, c.held);  // what vemctl ident prints
    EXPECT_EQ(session->ident().report().held, c.told);
    EXPECT_EQ(ui.messages.size(), c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_NE(ui.messages[0].find(std::to_string(c.reported)), std::string::npos) << ui.messages[0];
    }
    // Holding the count is not a failure; the user is told, but the identification succeeds.
    EXPECT_TRUE(session->outcome().ok);
  }
  // Edit5 shows the last case, so the ordinary drive has to stay at the end of the list.
  EXPECT_EQ(form().text("Edit5"), "00777E70 Sec");
}

TEST_F(IdentTest, AFailedIdentificationSaysWhyInItsReportAndOutcome) {
  fake->fail_write_at = fake->writes + 1;
  session->dispatch("Button18Click");  // the request does not go out
  EXPECT_FALSE(session->ident().report().ok);
  EXPECT_EQ(session->ident().report().failure, Reason(Why::driver_status, {number(4)}));  // the fake gives no words
  EXPECT_FALSE(session->outcome().ok);
  EXPECT_EQ(session->outcome().failure, session->ident().report().failure);
  // Pieces of 100 bytes leave a last one of 12, and the earlier failure must not linger in the
  // report.
  answer_ident(identify_data(5000, 4, 32, "A", "B"), {}, 100);
  session->dispatch("Button18Click");
  EXPECT_TRUE(session->ident().report().ok);
  // The outcome counts bytes of the identify answer, not the drive's 5000 sectors.
  EXPECT_EQ(session->outcome().done, 512u);
}

}  // namespace
}  // namespace vem::test
