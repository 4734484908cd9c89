#pragma once
// The COM port backend (Windows): the recorder's FTDI chip as the COM port Windows' own driver
// makes of it, put in the chip's reset line state on open (9600 8N1, no flow control of either
// kind), read into the backend's own queue. The port keeps one timeout setting for its whole
// life: a read returns at once with what is queued, else with the first bytes that come, else
// after kWaitSliceMs; the status query asks ClearCommError how much is queued and reads only that.
// A port that answers ERROR_NOT_READY, ERROR_BAD_COMMAND or ERROR_DEVICE_REMOVED, or whose
// ClearCommError fails, was unplugged: status::disconnected.

#include <string>

#include "backends/queued_driver.h"

namespace vem {

class ComDriver : public QueuedDriver {
 public:
  // How long one read waits for the first byte; the waits the link asks for are made of these.
  // A read returns at the first byte; under Wine the slice still shows in the exchanges' pace (a
  // get on a link paced as the recorder's took 1.5 times Linux's time at 20 ms, 1.2 at 5 ms).
  static constexpr unsigned kWaitSliceMs = 5;

  // path as com_port_path gives it ("\\.\COM5").
  explicit ComDriver(std::string path, int read_timeout_ms = kReadTimeoutMs)
      : QueuedDriver(read_timeout_ms), path_(std::move(path)) {}
  ~ComDriver() override { close(); }

  std::uint32_t open() override;
  std::uint32_t write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) override;
  std::uint32_t close() override;

 protected:
  std::uint32_t fill(int timeout_ms) override;
  bool is_open() const override { return handle_ != nullptr; }

 private:
  // A failed call: disconnected for the errors of a port that went away, else io_error.
  std::uint32_t failed(const char* what, unsigned long error);
  std::uint32_t queued(unsigned long& bytes);
  std::uint32_t read_some(unsigned long most);

  std::string path_;
  void* handle_ = nullptr;  // the port's HANDLE
};

}  // namespace vem
