#pragma once
// The ftdi backend: the INDEX-th FTDI device through libftdi (which takes it from the kernel's
// serial driver). libftdi reads on demand, so the backend keeps a queue of its own in front of
// ftdi_read_data for the status query to count; each read is one short USB transfer, ended by the
// chip's latency timer (set to 2 ms), so waits stay bounded without spinning.

#include <string>

#include "backends/queued_driver.h"

struct ftdi_context;

namespace vem {

class FtdiDriver : public QueuedDriver {
 public:
  explicit FtdiDriver(unsigned index, int read_timeout_ms = kReadTimeoutMs)
      : QueuedDriver(read_timeout_ms), index_(index) {}
  ~FtdiDriver() override { close(); }

  std::uint32_t open() override;
  std::uint32_t write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) override;
  std::uint32_t close() override;

 protected:
  std::uint32_t fill(int timeout_ms) override;
  bool is_open() const override { return open_; }

 private:
  std::uint32_t lib_error(const char* what);

  unsigned index_;
  ftdi_context* ctx_ = nullptr;
  bool open_ = false;
};

}  // namespace vem
