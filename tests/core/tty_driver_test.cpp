// The tty backend on a pseudo-terminal whose other side the test plays, and the choice of
// backend by device name.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "backends/make_driver.h"
#include "backends/platform_driver.h"
#include "backends/tty_driver.h"
#include "link/driver.h"

namespace vem {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Waits are budgeted in status queries, not in time: the milliseconds become nanoseconds and are
// divided by the cost of one query, dropping any fraction.
std::uint64_t queries_for_ms(double ms) { return static_cast<std::uint64_t>(ms * 1e6 / kQueryNanos); }

// A pseudo-terminal left in the kernel's default (cooked) mode: the backend must make it raw.
class TtyDriverTest : public ::testing::Test {
 protected:
  // The test keeps the master side and closes its own slave descriptor, since the driver opens the
  // slave again by name. The pair lives on through the open master.
  void SetUp() override {
    char name[256];
    int slave = -1;
    ASSERT_EQ(::openpty(&master_, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    tty_ = std::make_unique<TtyDriver>(name, 500);
    ASSERT_EQ(tty_->open(), status::ok) << tty_->last_error();
  }
  // The driver goes first, so it closes its side while the master still exists.
  void TearDown() override {
    tty_.reset();
    ::close(master_);
  }
  // A write to the master may take just part of the data, so this loops. It can also block while
  // the terminal is full, so a large amount needs someone reading at the same time.
  void far_side_writes(const Bytes& b) {
    std::size_t done = 0;
    while (done < b.size()) {
      const ssize_t n = ::write(master_, b.data() + done, b.size() - done);
      ASSERT_GT(n, 0);
      done += static_cast<std::size_t>(n);
    }
  }
  // Blocks until n bytes have come, and on an error or end of file returns the shorter result,
  // which then fails the caller's comparison.
  Bytes far_side_reads(std::size_t n) {
    Bytes b(n);
    std::size_t done = 0;
    while (done < n) {
      const ssize_t r = ::read(master_, b.data() + done, n - done);
      if (r <= 0) break;
      done += static_cast<std::size_t>(r);
    }
    b.resize(done);
    return b;
  }

  int master_ = -1;
  std::unique_ptr<TtyDriver> tty_;
};

TEST_F(TtyDriverTest, PassesAllByteValuesBothWaysUnchanged) {
  Bytes all(512);
  // The values climb from 0 to 255 and then fall from 255 to 0 (index 256 gives 255, 511 gives 0).
  // They include the line ends, control characters and XON/XOFF that a cooked terminal would
  // change or swallow.
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i < 256 ? i : 511 - i);
  far_side_writes(all);
  Bytes got(all.size());
  std::uint32_t n = 0;
  EXPECT_EQ(tty_->read(got.data(), static_cast<std::uint32_t>(got.size()), n), status::ok);
  EXPECT_EQ(got, all);
  std::uint32_t put = 0;
  EXPECT_EQ(tty_->write(all.data(), static_cast<std::uint32_t>(all.size()), put), status::ok);
  EXPECT_EQ(put, all.size());
  EXPECT_EQ(far_side_reads(all.size()), all);  // and nothing echoed back to the driver
  QueueStatus s;
  EXPECT_EQ(tty_->get_status(s), status::ok);
  EXPECT_EQ(s.rx, 0u);
}

// The far side sends more than a pseudo-terminal holds at once; the queue counts past 4095.
TEST_F(TtyDriverTest, StatusCountsEverythingThatArrived) {
  Bytes big(100000);
  // The added i / 256 shifts the pattern by one in each block of 256 (byte 0 is 0, byte 256 is 1),
  // so a lost or repeated block shows up in the comparison.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  // Written from a second thread because the write blocks once the terminal is full, until the
  // driver takes bytes out.
  std::thread writer([&] { far_side_writes(big); });
  QueueStatus s;
  std::uint32_t st = 99;
  tty_->await_status(60000, queries_for_ms(5000), s, st);
  EXPECT_EQ(st, status::ok);
  EXPECT_GE(s.rx, 60000u);
  Bytes got(big.size());
  std::uint32_t n = 0;
  EXPECT_EQ(tty_->read(got.data(), static_cast<std::uint32_t>(got.size()), n), status::ok);  // the rest on the way
  // Joined after the read has drained the line; joining earlier could wait for a writer that is
  // itself waiting for room.
  writer.join();
  EXPECT_EQ(got, big);
}

// The return value is the number of queries spent. The first wait just makes sure the eight bytes
// have arrived, so the second must succeed on its first query.
TEST_F(TtyDriverTest, AwaitReturnsOneQueryWhenTheBytesAreThere) {
  far_side_writes(Bytes(8, 'x'));
  QueueStatus s;
  std::uint32_t st = 99;
  tty_->await_status(8, queries_for_ms(5000), s, st);  // the pty passes them on a moment later
  ASSERT_EQ(s.rx, 8u);
  EXPECT_EQ(tty_->await_status(8, queries_for_ms(5000), s, st), 1u);
  EXPECT_EQ(s.rx, 8u);
  // Nine bytes are never there, but a budget of zero must return at once without a single query.
  EXPECT_EQ(tty_->await_status(9, 0, s, st), 0u);
}

// The far side gone in the middle of a read (the pseudo-terminal's master closed, as an unplugged
// adapter's line reads EIO): the read ends at once with what came, as a disconnect, not as a
// timeout or a plain I/O error, and the next status query says the same.
TEST_F(TtyDriverTest, TheFarSideClosedDuringAReadIsADisconnect) {
  far_side_writes(Bytes(3, 'x'));
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::close(master_);
  });
  Bytes got(8);
  std::uint32_t n = 0;
  const std::uint32_t st = tty_->read(got.data(), 8, n);
  closer.join();
  master_ = -1;
  EXPECT_EQ(st, status::disconnected) << tty_->last_error();
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(tty_->last_error(), Reason(Why::device_disconnected));
  QueueStatus s;
  EXPECT_EQ(tty_->get_status(s), status::disconnected);
}

// A pseudo-terminal keeps exclusive mode past its last close; left set, it would refuse every
// later program that is not root.
TEST(TtyDriver, CloseLeavesThePseudoTerminalOpenToTheNextProgram) {
  char name[256];
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  ::close(slave);
  TtyDriver tty(name);
  ASSERT_EQ(tty.open(), status::ok) << tty.last_error();
  tty.close();
  // O_NOCTTY keeps the terminal from becoming the test's controlling terminal.
  const int again = ::open(name, O_RDWR | O_NOCTTY);
  ASSERT_GE(again, 0);
  int exclusive = -1;
  // Asks for the flag itself, because root can open a terminal in exclusive mode and the open
  // above would then prove nothing.
  ASSERT_EQ(::ioctl(again, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  ::close(again);
  ::close(master);
}

// Whatever another program left on the line, the backend opens it in the chip's reset state:
// raw, no flow control of either kind, 9600 baud 8N1.
TEST(TtyDriver, OpenPutsTheLineInTheResetState) {
  char name[256];
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  termios left{};
  ASSERT_EQ(::tcgetattr(slave, &left), 0);
  left.c_iflag |= IXON | IXOFF | IXANY;
  // CSIZE is a field of several bits, so it is cleared before CS7 goes in; OR-ing alone could
  // leave a different size.
  left.c_cflag = (left.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | CSTOPB | PARENB | CRTSCTS;
  left.c_lflag |= ICANON | ECHO;
  ::cfsetispeed(&left, B115200);
  ::cfsetospeed(&left, B115200);
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &left), 0);
  ::close(slave);

  TtyDriver tty(name);
  ASSERT_EQ(tty.open(), status::ok) << tty.last_error();
  termios t{};
  // On Linux the master reports the slave's settings, so they can be read here without opening the
  // slave a second time.
  ASSERT_EQ(::tcgetattr(master, &t), 0);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u);
  EXPECT_EQ(t.c_cflag & (CRTSCTS | CSTOPB | PARENB), 0u);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(::cfgetispeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B9600));
  tty.close();
  ::close(master);
}

TEST(TtyDriver, OpenFailuresSayWhy) {
  const fs::path file = fs::temp_directory_path() / ("vem-notty-" + std::to_string(::getpid()));
  ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0644));
  struct Case {
    std::string path;
    std::uint32_t status;
    Why says;
  };
  const Case cases[] = {
      {"/dev/vem-no-such-tty", status::not_found, Why::no_such_device},
      {file.string(), status::not_opened, Why::not_a_terminal},
  };
  for (const auto& c : cases) {
    TtyDriver tty(c.path);
    EXPECT_EQ(tty.open(), c.status) << c.path;
    EXPECT_EQ(tty.last_error(), Reason(c.says));
    QueueStatus s;
    EXPECT_EQ(tty.get_status(s), status::invalid_handle);
  }
  fs::remove(file);
}

TEST(MakeDriver, ChoosesTheBackendBySpec) {
  const fs::path img = fs::temp_directory_path() / ("vem-spec-" + std::to_string(::getpid()) + ".img");
  fs::resize_file((::close(::open(img.c_str(), O_CREAT | O_WRONLY, 0644)), img), 512 * 10);
  struct Case {
    std::string spec;
    std::uint32_t status;
    Reason says;
  };
  auto bad = [](const char* spec, Why why) { return Reason(Why::bad_device_spec, {pc(spec)}, Reason(why)); };
  const Case cases[] = {
      {"emu:" + img.string(), status::ok, {}},
      {"emu:," + img.string(), status::ok, {}},  // a disk and no card
      {"emu:/no/such.img", status::not_found, Reason(Why::no_such_image, {pc("/no/such.img")})},
      {"emu:", status::not_found, bad("emu:", Why::emu_needs_image)},
      {"emu:a,b,c", status::not_found, bad("emu:a,b,c", Why::emu_two_images)},
      {"ftdi:x", status::not_found, bad("ftdi:x", Why::ftdi_index_not_number)},
      {"/dev/vem-no-such-tty", status::not_found, Reason(Why::no_such_device)},
      {"bogus", status::not_found,
       Reason(Why::bad_device_spec, {pc("bogus")}, Reason(Why::not_a_device_spec, {pc(kPlatformSpecs)}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    auto d = make_driver(c.spec);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->open(), c.status);
    EXPECT_EQ(d->last_error(), c.says);
  }
  fs::remove(img);
}

}  // namespace
}  // namespace vem
