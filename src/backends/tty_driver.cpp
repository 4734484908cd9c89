#include "backends/tty_driver.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "base/file_lock.h"

namespace vem {

namespace {

constexpr std::size_t kGulp = 65536;                 // bytes taken per read(2)
constexpr std::size_t kMaxQueued = 8u * 1024 * 1024;  // beyond this the kernel holds the rest

Reason system_error(int err) { return Reason(Why::system_error, {pc(std::strerror(err))}); }

// Why an open failed, without the path: the caller names the device once.
Reason open_error(const std::string& path, int err) {
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return Reason(Why::no_such_device);
    case EACCES:
    case EPERM:
      return Reason(Why::dialout_denied);
    case EBUSY:  // the holder set exclusive mode on the line
      return Reason(Why::in_use, {pc(in_use_text(path))});
    default:
      return system_error(err);
  }
}

bool is_missing(int err) { return err == ENOENT || err == ENODEV || err == ENXIO; }

// The state the chip comes out of reset in, whatever another program left: raw bytes both ways
// (no echo, no CR/LF translation), no flow control of either kind, 9600 baud, 8 data bits, no
// parity, one stop bit. Reads never block.
bool set_reset_line_state(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;
  ::cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSTOPB | PARENB | CSIZE);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::cfsetispeed(&t, B9600) != 0 || ::cfsetospeed(&t, B9600) != 0) return false;
  return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

// A USB serial device that went away reads and writes EIO (or ENODEV, ENXIO).
bool is_gone(int err) { return err == EIO || err == ENODEV || err == ENXIO; }

// Asks a serial driver to pass bytes on at once; a pseudo-terminal answers ENOTTY.
void request_low_latency(int fd) {
  serial_struct ss{};
  if (::ioctl(fd, TIOCGSERIAL, &ss) != 0) return;
  ss.flags |= ASYNC_LOW_LATENCY;
  (void)::ioctl(fd, TIOCSSERIAL, &ss);
}

}  // namespace

std::uint32_t TtyDriver::open() {
  if (fd_ >= 0) return status::ok;
  const int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    return fail(is_missing(err) ? status::not_found : status::not_opened, open_error(path_, err));
  }
  // One program at a time on the link: the lock binds root too, and exclusive mode turns away
  // those that do not ask for it. Nothing is changed on the line before the lock is ours.
  if (std::string busy = lock_for_one_program(fd, LockKind::whole_file); !busy.empty()) {
    ::close(fd);
    return fail(status::not_opened, Reason(Why::in_use, {pc(std::move(busy))}));
  }
  if (!::isatty(fd) || !set_reset_line_state(fd)) {
    const int err = errno;
    ::close(fd);
    return fail(status::not_opened, err == ENOTTY || err == EINVAL ? Reason(Why::not_a_terminal) : open_error(path_, err));
  }
  request_low_latency(fd);
  (void)::ioctl(fd, TIOCEXCL);
  ::tcflush(fd, TCIOFLUSH);  // nothing left over from an earlier session
  fd_ = fd;
  rx_.clear();
  return status::ok;
}

std::uint32_t TtyDriver::close() {
  // A pseudo-terminal keeps its exclusive mode past the last close: the next program would be
  // refused as busy.
  if (fd_ >= 0) (void)::ioctl(fd_, TIOCNXCL);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  rx_.clear();
  return status::ok;
}

std::uint32_t TtyDriver::hung_up() { return fail(status::disconnected, Reason(Why::device_disconnected)); }

// Takes all the descriptor has into the queue. A read that leaves room has emptied it: asking
// again would only meet EAGAIN, and a line that gave bytes has not hung up. Finding nothing, it
// asks poll(2) about a hang-up unless told that a poll with a timeout follows anyway.
std::uint32_t TtyDriver::drain(bool check_hang_up) {
  while (rx_.size() < kMaxQueued) {
    const ssize_t n = ::read(fd_, rx_.reserve(kGulp), kGulp);
    rx_.commit(n > 0 ? static_cast<std::size_t>(n) : 0);
    if (n > 0 && static_cast<std::size_t>(n) < kGulp) break;
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN)
      return is_gone(errno) ? hung_up() : fail(status::io_error, system_error(errno));
    // Nothing there (raw mode reads 0 or EAGAIN). A hung-up line reads 0 for ever while poll(2)
    // calls it readable: only the hang-up flag tells it apart.
    if (!check_hang_up) break;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return hung_up();
    break;
  }
  return status::ok;
}

std::uint32_t TtyDriver::fill(int timeout_ms) {
  if (timeout_ms > 0 && rx_.size() < kMaxQueued) {
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, timeout_ms);
    if (r < 0 && errno != EINTR) return fail(status::io_error, system_error(errno));
    if (r == 0) return status::ok;
  }
  return drain();
}

std::uint32_t TtyDriver::write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) {
  put = 0;
  if (fd_ < 0) return fail(status::invalid_handle, Reason(Why::device_not_open));
  using Clock = std::chrono::steady_clock;
  auto last_progress = Clock::now();
  while (put < count) {
    const ssize_t n = ::write(fd_, src + put, count - put);
    if (n > 0) {
      put += static_cast<std::uint32_t>(n);
      last_progress = Clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN)
      return is_gone(errno) ? hung_up() : fail(status::io_error, system_error(errno));
    // No room: wait for it, taking in what arrives meanwhile so that neither side stalls.
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_progress).count();
    const int left = read_timeout_ms_ - static_cast<int>(waited);
    if (left <= 0) return fail(status::io_error, Reason(Why::write_timed_out));
    pollfd p{fd_, static_cast<short>(POLLOUT | (rx_.size() < kMaxQueued ? POLLIN : 0)), 0};
    if (::poll(&p, 1, left) < 0 && errno != EINTR) return fail(status::io_error, system_error(errno));
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return hung_up();
    if (p.revents & POLLIN) {
      if (const auto st = drain(); st != status::ok) return st;
    }
  }
  return status::ok;
}

}  // namespace vem
