// Waiting on a silent recorder over the tty backend: a wait sleeps until a byte comes, the device
// goes or its deadline passes, instead of waking every pass of status queries.

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/session.h"
#include "backends/tty_driver.h"
#include "model/form_model.h"
#include "model/state.h"
#include "support/scripted_ui.h"

namespace vem::test {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::uint64_t queries_for_ms(double ms) { return static_cast<std::uint64_t>(ms * 1e6 / kQueryNanos); }

// Counts the waits the link asks of the driver.
class CountingTty : public TtyDriver {
 public:
  using TtyDriver::TtyDriver;
  std::uint64_t await_status(std::uint32_t want, std::uint64_t max_queries, QueueStatus& out,
                             std::uint32_t& last_status) override {
    ++waits;
    return TtyDriver::await_status(want, max_queries, out, last_status);
  }
  std::uint64_t waits = 0;
};

// The recorder's side of a pseudo-terminal, played by the test.
class FarSide {
 public:
  FarSide() {
    char name[256];
    int slave = -1;
    if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) return;
    ::close(slave);
    path_ = name;
  }
  ~FarSide() {
    if (thread_.joinable()) thread_.join();
    hang_up();
  }
  const std::string& path() const { return path_; }
  // Takes the host's 8-byte packet, stays silent for `ms`, then sends `reply` or (empty) hangs up.
  void answer_after(int ms, Bytes reply) {
    thread_ = std::thread([this, ms, reply = std::move(reply)] {
      std::uint8_t packet[8];
      for (std::size_t got = 0; got < sizeof packet;) {
        const ssize_t n = ::read(master_, packet + got, sizeof packet - got);
        if (n <= 0) return;
        got += static_cast<std::size_t>(n);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      if (reply.empty()) return hang_up();
      for (std::size_t put = 0; put < reply.size();) {
        const ssize_t n = ::write(master_, reply.data() + put, reply.size() - put);
        if (n <= 0) return;
        put += static_cast<std::size_t>(n);
      }
    });
  }

 private:
  void hang_up() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  int master_ = -1;
  std::string path_;
  std::thread thread_;
};

// The identification collects its 512 bytes in passes of 512 status queries (about a millisecond
// each); a recorder silent for 400 ms must cost a few waits, not one per pass, and the answer or
// the hang-up must end the wait when it comes, long before the 30 s of silence allowed.
TEST(LinkWaits, ASilentRecorderIsWaitedForInOneSleepThatEndsOnDataOrAHangUp) {
  Bytes identify(512);
  for (std::size_t i = 0; i < identify.size(); ++i) identify[i] = static_cast<std::uint8_t>(i * 7);
  struct Case {
    const char* what;
    Bytes reply;
    bool answered;
  };
  for (const Case& c : {Case{"answer", identify, true}, Case{"hang-up", {}, false}}) {
    SCOPED_TRACE(c.what);
    FarSide far;
    ASSERT_FALSE(far.path().empty());
    auto tty = std::make_unique<CountingTty>(far.path());
    CountingTty& counted = *tty;
    ScriptedUi ui;
    Session session(ui, std::move(tty));
    ASSERT_EQ(session.state().link.Link_ok, 1) << session.driver().last_error();
    session.disk_buttons().set_after_ident(nullptr);
    far.answer_after(400, c.reply);
    const std::uint64_t waits_before = counted.waits;
    const auto t0 = Clock::now();
    const bool identified = session.ident().IdentPCC();
    const double took = ms_since(t0);
    EXPECT_EQ(identified, c.answered);
    EXPECT_EQ(session.link().lost(), !c.answered);
    if (c.answered) {
      EXPECT_TRUE(std::equal(identify.begin(), identify.end(), session.state().Ram_buf.begin()));
    }
    EXPECT_GE(took, 350);
    EXPECT_LT(took, 10000);
    EXPECT_LE(counted.waits - waits_before, 4u);
  }
}

// The driver's own wait: it ends at its deadline when nothing comes, and at once when bytes do.
TEST(LinkWaits, ADriverWaitEndsAtItsDeadlineOrWhenTheBytesCome) {
  FarSide far;
  ASSERT_FALSE(far.path().empty());
  TtyDriver tty(far.path());
  ASSERT_EQ(tty.open(), status::ok) << tty.last_error();
  QueueStatus q;
  std::uint32_t st = 99;
  auto t0 = Clock::now();
  EXPECT_EQ(tty.await_status(1, queries_for_ms(300), q, st), queries_for_ms(300));
  const double silent = ms_since(t0);
  EXPECT_EQ(st, status::ok);
  EXPECT_EQ(q.rx, 0u);
  EXPECT_GE(silent, 300);
  EXPECT_LT(silent, 3000);

  const Bytes packet(8, '1');
  std::uint32_t put = 0;
  ASSERT_EQ(tty.write(packet.data(), 8, put), status::ok);
  far.answer_after(200, Bytes(8, 'R'));
  t0 = Clock::now();
  tty.await_status(8, queries_for_ms(20000), q, st);
  const double answered = ms_since(t0);
  EXPECT_EQ(st, status::ok);
  EXPECT_EQ(q.rx, 8u);
  EXPECT_GE(answered, 150);
  EXPECT_LT(answered, 5000);
}

}  // namespace
}  // namespace vem::test
