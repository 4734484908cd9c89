#pragma once
// The tty backend: a serial device (the kernel's FTDI driver, /dev/ttyUSB*) or a pseudo-terminal,
// put in the chip's reset line state on open (raw, no flow control, 9600 8N1), read without
// blocking into the backend's own queue. FIONREAD alone would not do for the status query: on a
// pseudo-terminal it stops counting at 4095 bytes. A hang-up or EIO (the device unplugged) is
// status::disconnected.

#include <string>

#include "backends/queued_driver.h"

namespace vem {

class TtyDriver : public QueuedDriver {
 public:
  explicit TtyDriver(std::string path, int read_timeout_ms = kReadTimeoutMs)
      : QueuedDriver(read_timeout_ms), path_(std::move(path)) {}
  ~TtyDriver() override { close(); }

  std::uint32_t open() override;
  // Writes everything, waiting in poll(2) for room; gives up after read_timeout_ms without progress.
  std::uint32_t write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) override;
  std::uint32_t close() override;

 protected:
  std::uint32_t fill(int timeout_ms) override;
  std::uint32_t fill_before_wait() override { return drain(false); }
  bool is_open() const override { return fd_ >= 0; }

 private:
  std::uint32_t drain(bool check_hang_up = true);
  std::uint32_t hung_up();

  std::string path_;
  int fd_ = -1;
};

}  // namespace vem
