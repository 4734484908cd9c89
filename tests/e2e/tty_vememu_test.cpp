// The tty backend against vememu on a real pseudo-terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/bytes.h"
#include "emu/recorder.h"
#include "backends/tty_driver.h"
#include "records/packets.h"
#include "support/pty_emu.h"

namespace vem {
namespace {

namespace fs = std::filesystem;
using test::bytes;
using test::Bytes;
using test::receive;
using test::send;
using test::transact;
using test::Vememu;

// Sends raw recorder packets through a TtyDriver to a Vememu on a pseudo-terminal, and checks the
// replies, the stored card image and the driver's waiting and error reports. The fixture holds a
// temporary directory, the card's path and the driver. start() brings up the emulator first, since
// the driver needs its path, and hands it to the test, which must keep it alive while it talks. A
// sector read goes request, reply, buffer read, acknowledgement; a sector write fills the buffer
// first and then stores it.
Bytes pattern(std::size_t n, unsigned seed) {
  Bytes b(n);
  // 29 * 512 is a multiple of 256, so without the last term all sectors would be alike. With it
  // sector k starts with seed + 3k modulo 256: for seed 1, sector 0 starts with 1 and sector 96
  // with 33, so data from a neighbouring sector shows up as a mismatch.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 29 + seed + i / 512 * 3) & 0xFF);
  return b;
}

// User and system time of this process are added, so a loop that spins on system calls counts as
// much as one in plain code.
double cpu_seconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class TtyVememuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "vem-tty-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it gets t's own buffer, and t names
    // the directory only after the call.
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    dir_ = t;
    card_ = (dir_ / "card.img").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  void make_card(const Bytes& content) {
    const int fd = ::open(card_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(fd);
  }
  // Reads the image file itself and not the link, so a write is judged by what was stored. EXPECT
  // stands here, as in start(), because ASSERT cannot be used in a function that returns a value.
  Bytes card_bytes(std::size_t offset, std::size_t n) {
    Bytes b(n);
    const int fd = ::open(card_.c_str(), O_RDONLY);
    EXPECT_EQ(::pread(fd, b.data(), n, static_cast<off_t>(offset)), static_cast<ssize_t>(n));
    ::close(fd);
    return b;
  }
  std::unique_ptr<Vememu> start(std::vector<std::string> args, int read_timeout_ms = kReadTimeoutMs) {
    auto emu = std::make_unique<Vememu>(args);
    EXPECT_FALSE(emu->path().empty());
    // When a test calls start() in a loop, this also drops the driver of the round before, whose
    // emulator has already gone.
    tty_ = std::make_unique<TtyDriver>(emu->path(), read_timeout_ms);
    EXPECT_EQ(tty_->open(), status::ok) << tty_->last_error();
    return emu;
  }

  fs::path dir_;
  std::string card_;
  std::unique_ptr<TtyDriver> tty_;
};

TEST_F(TtyVememuTest, BulkSectorReadsAndWritesAreByteIdentical) {
  const Bytes image = pattern(400 * 512, 1);
  for (const char* chunk : {"0", "100"}) {
    SCOPED_TRACE(std::string("chunk ") + chunk);
    make_card(image);
    auto emu = start({"--card", card_, "--chunk", chunk});
    // The last run, sectors 304 to 399, ends exactly at the end of the 400-sector image.
    for (std::uint32_t lba : {0u, 96u, 304u}) {
      ASSERT_EQ(transact(*tty_, Pkt_sec_rd(96, lba, false), 8), bytes(Rep_sec_ok));
      ASSERT_EQ(transact(*tty_, Pkt_buf_rd(96), 96 * 512), card_bytes(lba * 512, 96 * 512)) << lba;
      // The acknowledgement gets no reply, so it is sent alone; waiting for one would run into the
      // read timeout.
      ASSERT_EQ(send(*tty_, bytes(Ack_rd)), status::ok);
    }
    // Seed 7 makes every byte differ from what the card holds at sector 200: there the image
    // starts with 1 + 600, which is 89 modulo 256, the data with 7. A write that did nothing
    // cannot pass.
    const Bytes data = pattern(96 * 512, 7);
    ASSERT_EQ(send(*tty_, bytes(Pkt_buf_wr(96))), status::ok);
    ASSERT_EQ(send(*tty_, data), status::ok);
    ASSERT_EQ(receive(*tty_, 8), bytes(Ack_wr));
    // The data is only in the recorder's buffer until this request stores it at sector 200, so the
    // image is compared after the reply.
    ASSERT_EQ(transact(*tty_, Pkt_sec_wr(96, 200, false), 8), bytes(Rep_sec_ok));
    EXPECT_EQ(card_bytes(200 * 512, data.size()), data);
  }
}

// Every byte value, each next to every other, through the RAM and back.
TEST_F(TtyVememuTest, RawLinkPassesAllByteValuesUnchanged) {
  auto emu = start({});
  Bytes ram(131072);
  // % binds tighter than ^, so block k of 256 bytes is 0 to 255, each XORed with k modulo 256;
  // block 1 starts 1, 0, 3, 2. Every block holds each value once, among them the control
  // characters that a terminal not in raw mode would act on or translate.
  for (std::size_t i = 0; i < ram.size(); ++i) ram[i] = static_cast<std::uint8_t>(i % 256 ^ (i / 256) % 256);
  ASSERT_EQ(send(*tty_, bytes(Pkt_ram_wr)), status::ok);
  ASSERT_EQ(send(*tty_, ram), status::ok);
  ASSERT_EQ(receive(*tty_, 8), bytes(Ack_wr));
  EXPECT_EQ(transact(*tty_, Pkt_ram_rd, ram.size()), ram);
}

TEST_F(TtyVememuTest, IdentifyFieldsFromTheCommandLine) {
  auto emu = start({"--card", card_, "--card-sectors", "5000", "--model", "TEST CARD", "--serial", "S123", "--heads",
                    "8", "--spt", "32"});
  const Bytes id = transact(*tty_, Pkt_ident_pcc, 512);
  ASSERT_EQ(id.size(), 512u);
  // These are byte offsets into the ATA identify data, twice the word number: heads are word 3,
  // sectors per track word 6, the sector total words 60 and 61.
  EXPECT_EQ(ld16(&id[6]), 8);
  EXPECT_EQ(ld16(&id[12]), 32);
  EXPECT_EQ(std::string(id.begin() + 20, id.begin() + 24), "S123");
  // Ten characters are compared for a name of nine, so the blank that pads the field is checked
  // too.
  EXPECT_EQ(std::string(id.begin() + 54, id.begin() + 64), "TEST CARD ");
  EXPECT_EQ(ld32(&id[120]), 5000u);
  EXPECT_EQ(transact(*tty_, Pkt_sec_rd(1, 0, true), 8), bytes(Rep_not_rdy));  // no disk
}

TEST_F(TtyVememuTest, FaultOptionsReachTheRecorder) {
  struct Case {
    const char* option;
    // What the second read must bring; empty means that no byte may come.
    Bytes second;
  };
  const Case cases[] = {
      {"--not-ready-at", bytes(Rep_not_rdy)},
      {"--wrong-reply-at", bytes(emu::kWrongReply)},
      {"--missing-reply-at", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    // The fault is set for request 2 alone, so the reads before and after it must succeed.
    auto emu = start({"--card", card_, "--card-sectors", "100", c.option, "2"}, 300);
    EXPECT_EQ(transact(*tty_, Pkt_sec_rd(1, 0, false), 8), bytes(Rep_sec_ok));
    ASSERT_EQ(send(*tty_, bytes(Pkt_sec_rd(1, 0, false))), status::ok);
    QueueStatus s;
    std::uint32_t st = 0;
    // Waits for a whole reply or until the time is up, then takes just the bytes that are queued.
    // A plain 8-byte read would end in a timeout when the reply is missing.
    tty_->await_status(8, test::queries_for_ms(300), s, st);
    Bytes got(s.rx);
    std::uint32_t n = 0;
    if (!got.empty()) tty_->read(got.data(), s.rx, n);
    EXPECT_EQ(got, c.second);
    // Also shows that nothing of the faulty reply is left in the queue to be taken for this one.
    EXPECT_EQ(transact(*tty_, Pkt_sec_rd(1, 0, false), 8), bytes(Rep_sec_ok));
  }
}

// The bad sectors belong to the drive named before them.
TEST_F(TtyVememuTest, BadSectorsFailTheirDriveOnly) {
  // Both ends of a range are bad: sector 12 fails, 9 and 13 do not. A request fails if any of its
  // sectors is bad, as 46 to 50 does through its last. The disk's sector 10 reads well.
  auto emu = start({"--card", card_, "--card-sectors", "100", "--bad-sectors", "10-12,50-50", "--disk",
                    (dir_ / "disk.img").string(), "--disk-sectors", "100"});
  struct Case {
    Packet request;
    Packet reply;
  };
  const Case cases[] = {
      {Pkt_sec_rd(1, 9, false), Rep_sec_ok},  {Pkt_sec_rd(1, 12, false), Rep_not_rdy},
      {Pkt_sec_rd(1, 13, false), Rep_sec_ok}, {Pkt_sec_rd(5, 46, false), Rep_not_rdy},
      {Pkt_sec_rd(1, 10, true), Rep_sec_ok},
  };
  for (const auto& c : cases) EXPECT_EQ(transact(*tty_, c.request, 8), bytes(c.reply));
}

TEST_F(TtyVememuTest, SilentRecorderMakesAwaitWaitInsteadOfSpinning) {
  auto emu = start({"--silent"});
  ASSERT_EQ(send(*tty_, bytes(Pkt_sec_rd(1, 0, false))), status::ok);
  const std::uint64_t max = test::queries_for_ms(400);
  QueueStatus s;
  std::uint32_t st = 99;
  // The CPU clock is read before the wall clock starts and again after it stops, so the CPU time
  // covers the whole wait. For 400 ms of waiting it must stay below about 40 ms.
  const double cpu0 = cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(tty_->await_status(8, max, s, st), max);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = cpu_seconds() - cpu0;
  EXPECT_EQ(st, status::ok);
  EXPECT_EQ(s.rx, 0u);
  EXPECT_GE(wall, 0.4);       // the time the queries stand for was waited out
  EXPECT_LT(cpu, wall / 10);  // asleep in poll(2), not spinning
}

TEST_F(TtyVememuTest, ReadOfMissingBytesTimesOutWithIoError) {
  auto emu = start({"--card", card_, "--card-sectors", "10"}, 200);
  ASSERT_EQ(send(*tty_, bytes(Pkt_sec_rd(1, 0, false))), status::ok);
  Bytes b(16);
  std::uint32_t got = 0;
  // Asks for 16 bytes where only an 8-byte reply comes: the call fails, yet hands over the bytes
  // it has and their count, and the error names both numbers.
  EXPECT_EQ(tty_->read(b.data(), 16, got), status::io_error);
  EXPECT_EQ(got, 8u);  // the reply that did come
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), bytes(Rep_sec_ok));
  EXPECT_EQ(tty_->last_error(), Reason(Why::read_timed_out, {number(8), number(16)}));
}

TEST_F(TtyVememuTest, DisconnectIsReportedAsSuch) {
  auto emu = start({"--card", card_, "--card-sectors", "10", "--disconnect-at", "1"});
  ASSERT_EQ(send(*tty_, bytes(Pkt_sec_rd(1, 0, false))), status::ok);
  QueueStatus s;
  std::uint32_t st = 0;
  // The ten seconds are only a limit for a hang-up that is never noticed.
  tty_->await_status(8, test::queries_for_ms(10000), s, st);
  EXPECT_EQ(st, status::disconnected);
  EXPECT_EQ(tty_->last_error(), Reason(Why::device_disconnected));
}

// Replies come no sooner than the latency; paced bytes no faster than the pace.
TEST_F(TtyVememuTest, PacedLinkHoldsRepliesBack) {
  auto emu = start({"--card", card_, "--card-sectors", "100", "--latency-ms", "40", "--pace", "100000"});
  ASSERT_EQ(send(*tty_, bytes(Pkt_sec_rd(1, 0, false))), status::ok);
  QueueStatus s;
  std::uint32_t st = 0;
  EXPECT_GE(tty_->await_status(8, test::queries_for_ms(10000), s, st), test::queries_for_ms(40));
  EXPECT_EQ(receive(*tty_, 8), bytes(Rep_sec_ok));
  ASSERT_EQ(send(*tty_, bytes(Pkt_buf_rd(8))), status::ok);  // 4096 bytes at 100 kB/s: 41 ms
  // Started after the request went out, so the bound covers one latency and the 40.96 ms of data,
  // rounded down to 40. Only lower bounds are checked, so a slow machine cannot fail this.
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(receive(*tty_, 4096).size(), 4096u);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(40 + 40));
}

// The host's bytes cross the paced link too: a written block reaches the recorder no sooner than
// the latency and the pace allow, so its Ack_wr comes after both directions' latency.
TEST_F(TtyVememuTest, PacedLinkHoldsTheHostsBytesBackToo) {
  auto emu = start({"--card", card_, "--card-sectors", "100", "--latency-ms", "40", "--pace", "100000"});
  // Started before the first send, because here the time the host's own bytes take is part of what
  // is measured.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(send(*tty_, bytes(Pkt_buf_wr(8))), status::ok);
  ASSERT_EQ(send(*tty_, pattern(4096, 3)), status::ok);  // 4096 bytes at 100 kB/s: 41 ms
  EXPECT_EQ(receive(*tty_, 8), bytes(Ack_wr));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(40 + 40 + 40));
}

// What a client sent just before it went reaches the recorder whole, however the pace had cut
// it: the next client's packets are read as packets.
TEST_F(TtyVememuTest, AClientThatGoesMidPacketLeavesTheNextOneAWholeLink) {
  auto emu = start({"--card", card_, "--card-sectors", "100", "--pace", "1000"});  // a byte a millisecond
  ASSERT_EQ(send(*tty_, bytes(Ack_rd)), status::ok);
  // Lets about three bytes cross, so that the close falls inside the packet.
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  tty_->close();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // vememu sees the hang-up
  TtyDriver next(emu->path());
  ASSERT_EQ(next.open(), status::ok) << next.last_error();
  // If the recorder still waited for the rest of the old packet, it would take this request's
  // first bytes for it and no identification would come.
  EXPECT_EQ(transact(next, Pkt_ident_pcc, 512).size(), 512u);
}

TEST_F(TtyVememuTest, OnceEndsWhenTheClientCloses) {
  auto emu = start({"--once"});
  // No disk was given, so its identification is all zeros, but still 512 bytes long.
  EXPECT_EQ(transact(*tty_, Pkt_ident_hdd, 512), Bytes(512, 0));
  EXPECT_FALSE(emu->ends_within(100));  // still serving while the client is there
  tty_->close();
  EXPECT_TRUE(emu->ends_within(10000));
}

}  // namespace
}  // namespace vem
