#pragma once
// The ftdi backend: the INDEX-th FTDI device through libftdi (which takes it from the kernel's
// serial driver), put in the chip's reset state on open. libftdi reads on demand, so the backend keeps a queue of its own in front of
// ftdi_read_data for the status query to count; each read is one short USB transfer, ended by the
// chip's latency timer (set to 2 ms), so waits stay bounded without spinning.

#include <string>
#include <vector>

#include "backends/queued_driver.h"

struct ftdi_context;

namespace vem {

// An FTDI device as `vemctl status` lists it; index is the INDEX of ftdi:INDEX.
struct FtdiDeviceInfo {
  unsigned index = 0;
  std::string serial;
  std::string description;
  std::string problem;  // why its strings could not be read (no access), empty otherwise
};

// The FTDI devices libftdi can see, in the order ftdi:INDEX counts them: by chip (FT232R/FT245R,
// FT2232, FT4232, FT232H, FT-X), then in the order the USB bus lists them. error says why the
// bus could not be searched.
std::vector<FtdiDeviceInfo> list_ftdi_devices(std::string& error);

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
  // A failed libftdi call: disconnected when the chip went away, else io_error.
  std::uint32_t lib_error(const char* what, int code);
  std::uint32_t set_reset_state();

  unsigned index_;
  ftdi_context* ctx_ = nullptr;
  bool open_ = false;
};

}  // namespace vem
