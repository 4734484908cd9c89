// The link and the buffer transfers against the counting fake driver.

#include <gtest/gtest.h>

#include <cstring>

#include "base/cp1250.h"
#include "link/link.h"
#include "model/outcome.h"
#include "support/session_fixture.h"

namespace vem::test {
namespace {

using Bytes = FakeDriver::Bytes;

Bytes pattern(std::size_t n, std::uint8_t seed = 3) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13 + seed);
  return b;
}

class LinkTest : public FakeSessionTest {};

TEST_F(LinkTest, StartUpWithoutDeviceReportsUsbErrorAndNothingWaits) {
  start([](FakeDriver& d) { d.open_status = status::not_found; });
  EXPECT_EQ(form().text("Label1"), "USB Error !");
  EXPECT_EQ(form().text("Label4"), "0");
  EXPECT_EQ(st().link.Link_ok, 0);
  session->dispatch("Button12Click");  // RD RAM/USB fails at its request, without waiting
  EXPECT_EQ(form().text("Label1"), "Byly bledy");
  EXPECT_EQ(fake->status_queries, 0u);
  ui.messages.clear();
  session->dispatch("Button18Click");  // identification does nothing without a link
  EXPECT_EQ(fake->writes, 1u);
}

TEST_F(LinkTest, StartUpShowsAndDrainsWhatTheRecorderQueued) {
  start([](FakeDriver& d) { d.send(pattern(300)); });
  EXPECT_EQ(form().text("Label1"), "USB OK, :-) ");
  EXPECT_EQ(form().text("Label4"), "300");
  EXPECT_EQ(fake->queued(), 0u);
}

TEST_F(LinkTest, XAsksOnlyWhenBytesAreQueuedAndDrainsAnyAmountOnYes) {
  start();
  session->dispatch("Button4Click");
  EXPECT_EQ(form().text("Label4"), "0");
  EXPECT_TRUE(ui.questions.empty());

  fake->send(pattern(1000));
  session->dispatch("Button4Click");  // answered No
  EXPECT_EQ(form().text("Label4"), "1000");
  EXPECT_EQ(fake->queued(), 1000u);
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0].text, w1250("Opróżnic bufor odczytu ?"));
  EXPECT_EQ(ui.questions[0].title, "Zerowanie bufora odczytu");

  fake->send(pattern(300000));  // more than Usb_buf holds
  ui.yes_no.push_back(true);
  session->dispatch("Button4Click");
  EXPECT_EQ(form().text("Label4"), "301000");
  EXPECT_EQ(fake->queued(), 0u);
}

TEST_F(LinkTest, ExitClosesFilesAndTheDeviceAndEndsTheProgram) {
  start();
  const std::string path = ::testing::TempDir() + "exit_out.bin";
  ASSERT_TRUE(st().pc.Out_file.open(path, "wb"));
  st().pc.Out_file.write("data", 4);
  session->dispatch("Button3Click");
  EXPECT_FALSE(st().pc.Out_file.is_open());
  EXPECT_EQ(pc_file_size(path), 4u);
  EXPECT_EQ(fake->closes, 1u);
  EXPECT_EQ(form().text("Label1"), "END/Koniec");
  EXPECT_EQ(ui.quit_code, 0);
}

TEST_F(LinkTest, CollectionInAnyPiecesFillsExactlyTheCountAndDropsTheRest) {
  for (std::size_t piece : {1u, 511u, 4095u, 49152u, 60000u}) {
    start();
    answer_like_recorder();
    fake->on_write = nullptr;
    st().Ram_buf[49152] = 0xEE;
    const Bytes data = pattern(49152 + 700);
    fake->send(data, 0, piece);
    session->buffers().Read_Buf(96);
    EXPECT_EQ(st().link.Link_error, 0u) << piece;
    EXPECT_EQ(std::memcmp(st().Ram_buf.data(), data.data(), 49152), 0) << piece;
    EXPECT_EQ(st().Ram_buf[49152], 0xEE) << piece;
    EXPECT_EQ(form().text("Label1"), "Read OK");
    EXPECT_EQ(fake->written.back(), Bytes(Ack_rd.begin(), Ack_rd.end()));
  }
}

// Pieces of 5000 bytes, one a query: the last 1072 of the 131072 are all that is missing, so
// the pass that waits for them ends when they are there rather than after its 32767 queries.
TEST_F(LinkTest, AShortTailIsReadAsSoonAsItIsThere) {
  start();
  const Bytes data = pattern(131072);
  fake->send(data, 0, 5000);
  const std::uint64_t before = fake->status_queries;
  session->buffers().Read_RAM();
  EXPECT_EQ(std::memcmp(st().Ram_buf.data(), data.data(), data.size()), 0);
  EXPECT_EQ(st().link.Link_error, 0u);
  EXPECT_LT(fake->status_queries - before, 100u);
}

TEST_F(LinkTest, AQueueLargerThanUsbBufIsReadInPieces) {
  start();
  const Bytes data = pattern(131072);
  fake->send(data);
  fake->send(pattern(100000, 9));  // more queued at once than Usb_buf takes
  session->buffers().Read_RAM();
  EXPECT_EQ(form().text("Label11"), "131072 B obebrano");
  EXPECT_EQ(std::memcmp(st().Ram_buf.data(), data.data(), data.size()), 0);
}

TEST_F(LinkTest, ASilentRecorderEndsACollectionAsAFailedRead) {
  start();
  session->buffers().Read_Buf(1);
  EXPECT_EQ(st().link.Link_error, 1u);
  EXPECT_EQ(form().text("Label5"), "TIMEOUT");
  EXPECT_EQ(fake->written.size(), 1u);  // no acknowledgement after a failed read
  EXPECT_GE(fake->status_queries, kSilenceQueries);
}

TEST_F(LinkTest, BlockingReplyMatchesOnlyAckWr) {
  start();
  fake->send({Ack_wr.begin(), Ack_wr.end()});
  EXPECT_EQ(session->link().Check_reply(Ack_wr, ReplyMode::blocking), Reply::match);
  fake->send({Rep_sec_ok.begin(), Rep_sec_ok.end()});
  EXPECT_EQ(session->link().Check_reply(Ack_wr, ReplyMode::blocking), Reply::mismatch);
  EXPECT_EQ(session->link().Check_reply(Ack_wr, ReplyMode::blocking), Reply::none);  // nothing came
}

TEST_F(LinkTest, PolledReplyGivesUpAfterItsQueryLimitAndMarksTheNotReadyReply) {
  start();
  const std::uint64_t before = fake->status_queries;
  EXPECT_EQ(session->link().Check_reply(Rep_sec_ok, ReplyMode::polled), Reply::none);
  EXPECT_EQ(fake->status_queries - before, 246888999u);
  EXPECT_EQ(st().link.Link_error, 1u);

  fake->send({Rep_not_rdy.begin(), Rep_not_rdy.end()}, 1000);
  const std::uint64_t start_q = fake->status_queries;
  EXPECT_EQ(session->link().Check_reply(Rep_sec_ok, ReplyMode::polled), Reply::mismatch);
  EXPECT_EQ(fake->status_queries - start_q, 1001u);  // stops at the query that finds the reply
  EXPECT_EQ(std::memcmp(st().Reply_buf.data(), "103ABCGZ", 9), 0);  // with the NUL behind it
  EXPECT_EQ(st().link.Link_error, 0u);
}

// A reply cut short after 5 of its 8 bytes, behind a whole reply of the same kind: the bytes
// missing are not taken from the one before. The queue says 8 bytes where 5 came (as a
// driver's count may run ahead of a read that then times out with what came); the link fails
// with the driver's reason.
TEST_F(LinkTest, AReplyCutAfterFiveBytesIsNoReplyEvenBehindAWholeOneOfTheSameKind) {
  start();
  fake->send({Rep_sec_ok.begin(), Rep_sec_ok.end()});
  ASSERT_EQ(session->link().Check_reply(Rep_sec_ok, ReplyMode::polled), Reply::match);
  fake->send({Rep_sec_ok.begin(), Rep_sec_ok.begin() + 5});
  fake->report_rx_extra = 3;
  EXPECT_EQ(session->link().Check_reply(Rep_sec_ok, ReplyMode::polled), Reply::none);
  EXPECT_EQ(st().link.Link_error, 1u);
  EXPECT_FALSE(session->link().failure().empty());
}

TEST_F(LinkTest, WriteBufResendsTheRestOfAShortWriteFromUsbBuf) {
  start();
  answer_like_recorder();
  fake->short_first_write = 1000;
  const Bytes data = pattern(2048);
  std::memcpy(st().Ram_buf.data(), data.data(), data.size());
  session->buffers().Write_Buf(4);
  ASSERT_EQ(fake->written.size(), 3u);  // packet, first 1000 bytes, the rest
  EXPECT_EQ(fake->written[1].size() + fake->written[2].size(), 2048u);
  Bytes sent = fake->written[1];
  sent.insert(sent.end(), fake->written[2].begin(), fake->written[2].end());
  EXPECT_EQ(sent, data);
  EXPECT_EQ(form().text("Label1"), "Write OK");
  EXPECT_EQ(st().link.Link_error, 0u);
}

TEST_F(LinkTest, WrBufAfterStartUpSendsTheStartPattern) {
  start();
  answer_like_recorder();
  session->dispatch("Button7Click");
  ASSERT_GE(fake->written.size(), 2u);
  Bytes expect(49152, 0);
  std::memcpy(expect.data(), "AUXYZ", 5);
  EXPECT_EQ(fake->written[1], expect);
  EXPECT_EQ(form().text("Label11"), "49152 B wyslano");
  EXPECT_EQ(form().text("Label1"), "Write OK");
}

TEST_F(LinkTest, WrRamShowsItsFixedCountAfterASuccessfulExchange) {
  start();
  answer_like_recorder();
  fake->on_write = [this](const Bytes& w) {
    if (w.size() == 131072) fake->send({Ack_wr.begin(), Ack_wr.end()});
  };
  session->dispatch("Button13Click");
  EXPECT_EQ(form().text("Label1"), "Write OK");
  EXPECT_EQ(form().text("Label11"), w1250("131072 B wysłano"));
  fake->on_write = nullptr;  // no acknowledgement this time
  session->dispatch("Button13Click");
  EXPECT_EQ(form().text("Label1"), "Byly bledy");
}

TEST_F(LinkTest, TimedBufferReadEndsAtTheTimerTickWithWhatCame) {
  start();
  fake->send(pattern(1000));
  ui.on_process_messages = [this] {
    if (ui.pumps == 3) session->dispatch("Timer1Timer");
  };
  session->dispatch("Button6Click");
  EXPECT_EQ(form().text("Label11"), "1000 B obebrano");
  EXPECT_EQ(form().text("Label1"), "Read OK");
  EXPECT_EQ(fake->written.back(), Bytes(Ack_rd.begin(), Ack_rd.end()));
  EXPECT_EQ(form().timer_period(), 20000);
  EXPECT_EQ(form().timer_restarts(), 1u);
}

// The four buttons leave their outcome in bytes; a short or failed transfer is a failure.
TEST_F(LinkTest, BufferAndRamButtonsLeaveOutcomesThatTellAShortOrFailedTransfer) {
  start();
  fake->send(pattern(1000));
  ui.on_process_messages = [this] {
    if (ui.pumps == 3) session->dispatch("Timer1Timer");
  };
  session->dispatch("Button6Click");  // "Read OK" all the same
  EXPECT_FALSE(session->outcome().ok);
  EXPECT_EQ(session->outcome().asked, 49152u);
  EXPECT_EQ(session->outcome().done, 1000u);
  EXPECT_EQ(session->outcome().failure, Reason(Why::wait_ended));

  fake->send(pattern(131072));
  session->dispatch("Button12Click");
  EXPECT_TRUE(session->outcome().ok) << session->outcome().failure;
  EXPECT_EQ(session->outcome().done, 131072u);

  fake->on_write = [this](const Bytes& w) {
    if (w.size() == 49152) fake->send({Rep_sec_ok.begin(), Rep_sec_ok.end()});  // not Ack_wr
  };
  session->dispatch("Button7Click");
  EXPECT_EQ(form().text("Label1"), "Write Error");
  EXPECT_FALSE(session->outcome().ok);
  EXPECT_EQ(session->outcome().failure, Reason(Why::wrong_reply));

  fake->on_write = [this](const Bytes& w) {
    if (w.size() == 131072) fake->send({Ack_wr.begin(), Ack_wr.end()});
  };
  session->dispatch("Button13Click");
  EXPECT_TRUE(session->outcome().ok) << session->outcome().failure;
  EXPECT_EQ(session->outcome().done, 131072u);
  fake->fail_write_at = fake->writes + 1;
  session->dispatch("Button13Click");
  EXPECT_EQ(form().text("Label1"), "Byly bledy");
  EXPECT_FALSE(session->outcome().ok);
  EXPECT_EQ(session->outcome().done, 0u);
}

}  // namespace
}  // namespace vem::test
