// The emu backend through the Driver calls: queueing, chunked delivery, short writes, virtual
// time for waits, and the faults as the host meets them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "backends/emu_driver.h"
#include "records/packets.h"

namespace vem {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes(const Packet& p) { return Bytes(p.begin(), p.end()); }

class EmuDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "vem-emudrv-XXXXXX").string();
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    dir_ = t;
    cfg_.recorder.card.image = (dir_ / "card.img").string();
    cfg_.recorder.card.create_sectors = 1024;
  }
  void TearDown() override { fs::remove_all(dir_); }

  EmuDriver& start() {
    drv_ = std::make_unique<EmuDriver>(cfg_);
    EXPECT_EQ(drv_->open(), status::ok) << drv_->last_error();
    return *drv_;
  }
  // Writes all of `b`, however few bytes each write takes; returns the number of writes.
  int send(const Bytes& b) {
    std::size_t done = 0;
    int calls = 0;
    while (done < b.size()) {
      std::uint32_t put = 0;
      EXPECT_EQ(drv_->write(b.data() + done, static_cast<std::uint32_t>(b.size() - done), put), status::ok);
      if (put == 0) break;
      done += put;
      ++calls;
    }
    return calls;
  }
  Bytes receive(std::uint32_t n, std::uint32_t expect = status::ok) {
    Bytes b(n);
    std::uint32_t got = 0;
    EXPECT_EQ(drv_->read(b.data(), n, got), expect);
    b.resize(got);
    return b;
  }
  std::uint32_t queued() {
    QueueStatus s;
    EXPECT_EQ(drv_->get_status(s), status::ok);
    return s.rx;
  }

  fs::path dir_;
  EmuConfig cfg_;
  std::unique_ptr<EmuDriver> drv_;
};

TEST_F(EmuDriverTest, ExchangesThroughTheQueue) {
  start();
  send(bytes(Pkt_sec_rd(2, 10, false)));
  EXPECT_EQ(queued(), 8u);
  EXPECT_EQ(receive(8), bytes(Rep_sec_ok));
  EXPECT_EQ(queued(), 0u);
  send(bytes(Pkt_buf_rd(2)));
  EXPECT_EQ(receive(1024), Bytes(1024, 0));
  send(bytes(Ack_rd));
  EXPECT_EQ(queued(), 0u);
}

TEST_F(EmuDriverTest, ChunksArriveOnePerStatusQuery) {
  cfg_.chunk = 100;
  start();
  send(bytes(Pkt_buf_rd(1)));
  std::vector<std::uint32_t> seen;
  for (int i = 0; i < 7; ++i) seen.push_back(queued());
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{100, 200, 300, 400, 500, 512, 512}));
  receive(512);
  send(bytes(Ack_rd));
  send(bytes(Pkt_buf_rd(1)));
  QueueStatus s;
  std::uint32_t st = 99;
  EXPECT_EQ(drv_->await_status(512, 1000, s, st), 6u);  // each query counted, none skipped
  EXPECT_EQ(st, status::ok);
  EXPECT_EQ(s.rx, 512u);
  receive(512);
  // A read that wants more than is queued takes the pieces still to come.
  send(bytes(Ack_rd));
  send(bytes(Pkt_buf_rd(1)));
  EXPECT_EQ(queued(), 100u);
  EXPECT_EQ(receive(512).size(), 512u);
}

TEST_F(EmuDriverTest, ShortWritesTakeAFewBytesEach) {
  cfg_.short_write = 3;
  start();
  std::uint32_t put = 0;
  const Bytes p = bytes(Pkt_sec_rd(1, 0, false));
  EXPECT_EQ(drv_->write(p.data(), 8, put), status::ok);
  EXPECT_EQ(put, 3u);
  EXPECT_EQ(queued(), 0u);  // the recorder has not got the whole packet
  EXPECT_EQ(send(Bytes(p.begin() + 3, p.end())), 2);
  EXPECT_EQ(receive(8), bytes(Rep_sec_ok));
}

TEST_F(EmuDriverTest, WaitOnASilentRecorderIsCountedWithoutSpinning) {
  cfg_.recorder.faults.silent = true;
  start();
  send(bytes(Pkt_sec_rd(1, 0, false)));
  QueueStatus s;
  std::uint32_t st = 99;
  EXPECT_EQ(drv_->await_status(8, 246888999, s, st), 246888999u);
  EXPECT_EQ(st, status::ok);
  EXPECT_EQ(s.rx, 0u);
  EXPECT_NEAR(drv_->elapsed_ns(), 30e9, 1e6);  // the 30 s the queries stand for
  EXPECT_EQ(drv_->await_status(8, 0, s, st), 0u);
}

TEST_F(EmuDriverTest, LatencyAndPaceCountInVirtualTime) {
  cfg_.shape = {.bytes_per_s = 1'000'000, .latency_ns = 16'000'000};
  start();
  send(bytes(Pkt_sec_rd(1, 0, false)));
  QueueStatus s;
  std::uint32_t st = 99;
  // Both ways are paced: the request is through 16 ms + 8 us after it was sent, the reply another
  // 16 ms + 8 us later.
  const double expect = 32.016e6 / kQueryNanos;
  EXPECT_NEAR(static_cast<double>(drv_->await_status(8, 246888999, s, st)), expect, 2.0);
  EXPECT_EQ(s.rx, 8u);
  // Too few queries: they all find nothing.
  receive(8);
  send(bytes(Pkt_sec_rd(1, 0, false)));
  EXPECT_EQ(drv_->await_status(8, 1000, s, st), 1000u);
  EXPECT_EQ(s.rx, 0u);
  receive(8);
  // A read waits until its last byte is through: the 8-byte request, then 512 bytes in 512 us.
  send(bytes(Pkt_buf_rd(1)));
  const double before = drv_->elapsed_ns();
  EXPECT_EQ(receive(512).size(), 512u);
  EXPECT_NEAR(drv_->elapsed_ns() - before, 16e6 + 8e3 + 16e6 + 512e3, 1e3);
  // A written block reaches the recorder at the pace too: its Ack_wr comes after the block's
  // 49152 bytes (49.152 ms) and both latencies.
  send(bytes(Pkt_buf_wr(96)));
  send(Bytes(49152, 0x5A));
  const double written = drv_->elapsed_ns();
  EXPECT_EQ(receive(8), bytes(Ack_wr));
  EXPECT_NEAR(drv_->elapsed_ns() - written, 16e6 + 8e3 + 49.152e6 + 16e6 + 8e3, 1e3);
}

TEST_F(EmuDriverTest, ReadOfMoreThanWillComeTimesOutWithWhatArrived) {
  start();
  send(bytes(Pkt_sec_rd(1, 0, false)));
  EXPECT_EQ(receive(16, status::io_error), bytes(Rep_sec_ok));
  EXPECT_EQ(drv_->last_error(), Reason(Why::read_timed_out, {number(8), number(16)}));
  EXPECT_EQ(queued(), 0u);
}

TEST_F(EmuDriverTest, DisconnectFailsEveryCallAfterwards) {
  cfg_.recorder.faults.disconnect_at = 2;
  start();
  send(bytes(Pkt_sec_rd(1, 0, false)));
  EXPECT_EQ(receive(8), bytes(Rep_sec_ok));
  send(bytes(Pkt_sec_rd(1, 0, false)));
  QueueStatus s;
  std::uint32_t st = 0;
  EXPECT_EQ(drv_->await_status(8, 246888999, s, st), 246888999u);
  EXPECT_EQ(st, status::disconnected);
  EXPECT_EQ(drv_->last_error(), Reason(Why::recorder_disconnected));
  std::uint32_t put = 0;
  EXPECT_EQ(drv_->write(bytes(Ack_rd).data(), 8, put), status::disconnected);
  EXPECT_EQ(put, 0u);
  EXPECT_EQ(receive(8, status::disconnected), Bytes{});
}

TEST_F(EmuDriverTest, OpenStatesAndTheModelOutlivesClose) {
  EmuDriver closed(cfg_);
  QueueStatus s;
  EXPECT_EQ(closed.get_status(s), status::invalid_handle);
  EmuConfig missing;
  missing.recorder.card.image = (dir_ / "absent.img").string();
  EmuDriver absent(missing);
  EXPECT_EQ(absent.open(), status::not_found);
  EXPECT_EQ(absent.last_error(), Reason(Why::no_such_image, {pc((dir_ / "absent.img").string())}));

  start();
  send(bytes(Pkt_buf_wr(1)));
  send(Bytes(512, 0xA5));
  EXPECT_EQ(receive(8), bytes(Ack_wr));
  EXPECT_EQ(drv_->close(), status::ok);
  EXPECT_EQ(drv_->get_status(s), status::invalid_handle);
  EXPECT_EQ(drv_->open(), status::ok);
  send(bytes(Pkt_buf_rd(1)));
  EXPECT_EQ(receive(512), Bytes(512, 0xA5));
  EXPECT_EQ(drv_->recorder()->ram()[511], 0xA5);
}

}  // namespace
}  // namespace vem
