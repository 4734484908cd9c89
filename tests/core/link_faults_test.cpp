// The link under faults, over the tty backend: a scripted recorder on a pseudo-terminal that
// hangs up mid-reply, garbles a reply, cuts one short or sends more than asked.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/session.h"
#include "backends/tty_driver.h"
#include "model/outcome.h"
#include "records/packets.h"
#include "support/pty_peer.h"
#include "support/scripted_ui.h"
#include "support/tools.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

// Counts the waits that ended on a failed driver call: one per operation when the device goes.
class CountingTty : public TtyDriver {
 public:
  using TtyDriver::TtyDriver;
  std::uint64_t await_status(std::uint32_t want, std::uint64_t max_queries, QueueStatus& out,
                             std::uint32_t& last_status) override {
    const std::uint64_t made = TtyDriver::await_status(want, max_queries, out, last_status);
    if (last_status != status::ok) ++failed_waits;
    return made;
  }
  std::uint64_t failed_waits = 0;
};

// The replies a session's start-up gets: the answer to its identification, which tells that the
// recorder takes packets. A script's reply numbers count from there.
constexpr std::size_t kStartUp = 1;

std::string pattern(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 31 + seed + i / 512);
  return s;
}

class LinkFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "vem-faults-XXXXXX").string();
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    dir_ = t;
  }
  void TearDown() override {
    session_.reset();
    peer_.reset();
    fs::remove_all(dir_);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  // A recorder (plugged in again) behind the device path, with its script.
  void plug(PtyPeer::Script script = {}) {
    peer_.reset();
    peer_ = std::make_unique<PtyPeer>(path("ttyVEM"), path("card.img"), 20000, std::move(script));
    ASSERT_TRUE(peer_->ready());
  }
  void start() {
    auto tty = std::make_unique<CountingTty>(path("ttyVEM"), 300);
    tty_ = tty.get();
    session_ = std::make_unique<Session>(ui_, std::move(tty));
    ASSERT_EQ(session_->state().link.Link_ok, 1) << session_->driver().last_error();
    session_->disk_buttons().set_after_ident(nullptr);  // identification alone: the mount has its own tests
  }
  State& st() { return session_->state(); }
  FormModel& form() { return session_->form(); }
  const vem::Outcome& outcome() { return session_->outcome(); }

  fs::path dir_;
  ScriptedUi ui_;
  std::unique_ptr<PtyPeer> peer_;
  std::unique_ptr<Session> session_;
  CountingTty* tty_ = nullptr;
};

TEST_F(LinkFaultsTest, AnUnpluggedRecorderIsSeenAtOnceAndPluggingItBackInIsEnough) {
  plug([](std::size_t n, emu::Reply& reply) {
    if (n != kStartUp + 1) return false;
    reply.resize(256);  // half the IDENTIFY data, then the line goes dead
    return true;
  });
  start();
  session_->dispatch("Button18Click");
  const IdentReport& id = session_->ident().report();
  EXPECT_FALSE(id.ok);
  EXPECT_NE(id.failure.text().find("disconnected"), std::string::npos) << id.failure;
  EXPECT_NE(form().text("Label5").find("disconnected"), std::string::npos) << form().text("Label5");
  EXPECT_EQ(form().text("Label1"), "Error");
  EXPECT_EQ(tty_->failed_waits, 1u);  // the wait ended at the first call that found the device gone
  EXPECT_EQ(outcome().failure, id.failure);

  plug();
  session_->dispatch("Button18Click");
  EXPECT_TRUE(session_->ident().report().ok) << session_->ident().report().failure;
  EXPECT_EQ(form().text("Label1"), "OK   ");
  EXPECT_EQ(form().text("Edit5"), "00004E20 Sec");
  EXPECT_EQ(st().link.Link_ok, 1);
}

TEST_F(LinkFaultsTest, ARecorderThatGoesDuringWriteSecLeavesWordOfTheSectorsWritten) {
  // Replies: Ack_wr and Rep_sec_ok of the first chunk, then the second chunk's Ack_wr.
  plug([](std::size_t n, emu::Reply&) { return n == kStartUp + 3; });
  start();
  st().sec.Drive_secs = 20000;
  const std::string data = pattern(192 * 512, 5);
  std::ofstream(path("in.bin"), std::ios::binary) << data;
  form().set_text("Edit3", "100");
  ui_.yes_no_cancel.push_back(Answer::yes);
  ui_.open_answers.push_back({path("in.bin")});
  session_->dispatch("Button22Click");
  EXPECT_FALSE(outcome().ok);
  EXPECT_EQ(outcome().done, 96u);
  EXPECT_EQ(outcome().failure, Reason(Why::sectors_written_range, {number(96), number(192), w("000100..00015F")},
                                      Reason(Why::device_disconnected)));
  EXPECT_EQ(form().text("Label11"), "96/192 SEC: 000100..00015F");
  EXPECT_EQ(slurp(path("card.img")).substr(0x100 * 512, 96 * 512), data.substr(0, 96 * 512));
}

TEST_F(LinkFaultsTest, AGarbledSectorReplyIsAFailureAndNothingReachesTheFile) {
  plug([](std::size_t n, emu::Reply& reply) {
    if (n == kStartUp + 1) reply.assign(8, 'X');
    return false;
  });
  start();
  form().set_text("Edit3", "0");
  form().set_text("Edit4", "0");
  ui_.save_answers.push_back(path("out.bin"));
  session_->dispatch("Button19Click");
  EXPECT_EQ(form().text("Label5"), "NOT_ACK");
  EXPECT_FALSE(outcome().ok);
  EXPECT_EQ(outcome().failure, Reason(Why::sectors_to_file, {number(0), number(1)}, Reason(Why::not_acknowledged)));
  EXPECT_FALSE(fs::exists(path("out.bin")));
}

TEST_F(LinkFaultsTest, AReplyCutShortEndsAsAFailedReadWithTheDriversReason) {
  plug([](std::size_t n, emu::Reply& reply) {
    if (n == kStartUp + 1) reply.resize(4);  // half of Ack_wr, then silence
    return false;
  });
  start();
  session_->dispatch("Button7Click");  // WR BUF/USB
  EXPECT_EQ(form().text("Label1"), "Write Error");
  EXPECT_FALSE(outcome().ok);
  EXPECT_EQ(outcome().failure, Reason(Why::read_timed_out, {number(4), number(8)}));
}

TEST_F(LinkFaultsTest, BytesBeyondTheIdentifyDataAreDroppedAndSpoilNothingAfter) {
  const std::string sector0 = pattern(512, 9);
  {
    std::ofstream card(path("card.img"), std::ios::binary);
    card << sector0;
    card.seekp(20000 * 512 - 1);
    card.put('\0');
  }
  plug([](std::size_t n, emu::Reply& reply) {
    if (n == kStartUp + 1) reply.insert(reply.end(), 64, 0xEE);
    return false;
  });
  start();
  session_->dispatch("Button18Click");
  EXPECT_TRUE(session_->ident().report().ok) << session_->ident().report().failure;
  EXPECT_EQ(form().text("Edit5"), "00004E20 Sec");
  form().set_text("Edit3", "0");
  form().set_text("Edit4", "0");
  ui_.save_answers.push_back(path("out.bin"));
  session_->dispatch("Button19Click");
  EXPECT_TRUE(outcome().ok) << outcome().failure;
  EXPECT_EQ(slurp(path("out.bin")), sector0);
}

}  // namespace
}  // namespace vem::test
