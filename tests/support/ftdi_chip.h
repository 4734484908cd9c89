#pragma once
// An FTDI FT232R (USB 0403:6001) emulated for libusb by a umockdev testbed, with the recorder
// emulator behind its serial side: libftdi talks to it through the kernel's usbdevfs calls as it
// would to the real chip. The test program must run with umockdev's preload library (see
// tests/CMakeLists.txt). The chip answers the FTDI vendor requests and keeps them in the order it
// saw them; bulk OUT bytes go to the recorder; bulk IN is answered in 64-byte packets, each
// behind the two modem-status bytes, and with nothing to send by a status-only packet once the
// latency timer has run out.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "emu/recorder.h"

namespace vem::test {

// One control request as the chip saw it.
struct ControlRequest {
  std::uint8_t type;     // bmRequestType
  std::uint8_t request;  // bRequest
  std::uint16_t value;   // wValue
  std::uint16_t index;   // wIndex
  bool operator==(const ControlRequest&) const = default;
};

class FtdiChip {
 public:
  // Plugs the chip in, the recorder on these drives behind it; why() says what failed.
  explicit FtdiChip(emu::RecorderConfig recorder);
  ~FtdiChip();
  FtdiChip(const FtdiChip&) = delete;
  FtdiChip& operator=(const FtdiChip&) = delete;

  bool ready() const;
  const std::string& why() const;

  // The vendor requests (bmRequestType 0x40 or 0xC0) seen so far, in order.
  std::vector<ControlRequest> vendor_requests() const;
  void forget_requests();
  // The recorder stops answering (takes every byte, says nothing).
  void silence();
  // Pulls the chip out: transfers in flight end as the kernel ends them, and every later call
  // finds no device.
  void unplug();

  struct State;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace vem::test
