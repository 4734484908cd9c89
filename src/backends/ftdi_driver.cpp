#include "backends/ftdi_driver.h"

#include <ftdi.h>
#include <libusb.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace vem {

namespace {

constexpr int kVendor = 0x0403;
constexpr int kProducts[] = {0x6001, 0x6010, 0x6011, 0x6014, 0x6015};
constexpr unsigned char kLatencyMs = 2;  // the 16 ms default would hold back every 8-byte reply
constexpr int kUsbReadTimeoutMs = 50;    // bounds one transfer when the chip sends nothing at all
constexpr int kUsbWriteTimeoutMs = 5000;
constexpr int kGulp = 16384;

const char* const kPermissionHint =
    "permission denied (add yourself to the dialout group or install a udev rule for the recorder)";

// libusb cannot tell why an open failed; the device node can.
bool node_denied(libusb_device* dev) {
  char node[64];
  std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(dev), libusb_get_device_address(dev));
  return ::access(node, R_OK | W_OK) != 0 && errno == EACCES;
}

}  // namespace

std::uint32_t FtdiDriver::lib_error(const char* what) {
  return fail(status::io_error, std::string(what) + ": " + ftdi_get_error_string(ctx_));
}

std::uint32_t FtdiDriver::open() {
  if (open_) return status::ok;
  if (!ctx_ && !(ctx_ = ftdi_new())) return fail(status::not_opened, "libftdi could not start");
  unsigned seen = 0;
  for (int product : kProducts) {
    ftdi_device_list* list = nullptr;
    if (ftdi_usb_find_all(ctx_, &list, kVendor, product) < 0) {
      const std::string why = ftdi_get_error_string(ctx_);
      close();
      return fail(status::not_found, "no FTDI device found (" + why + ")");
    }
    for (ftdi_device_list* d = list; d; d = d->next, ++seen) {
      if (seen != index_) continue;
      const bool denied = node_denied(d->dev);
      const int r = ftdi_usb_open_dev(ctx_, d->dev);
      ftdi_list_free(&list);
      if (r < 0) {
        const std::string why = denied ? kPermissionHint : ftdi_get_error_string(ctx_);
        close();
        return fail(status::not_opened, "FTDI device " + std::to_string(index_) + ": " + why);
      }
      open_ = true;
      ctx_->usb_read_timeout = kUsbReadTimeoutMs;
      ctx_->usb_write_timeout = kUsbWriteTimeoutMs;
      if (ftdi_set_latency_timer(ctx_, kLatencyMs) < 0 || ftdi_tcioflush(ctx_) < 0) {
        const std::uint32_t st = lib_error("FTDI set-up");
        close();
        return st;
      }
      rx_.clear();
      return status::ok;
    }
    ftdi_list_free(&list);
  }
  close();
  return fail(status::not_found, index_ == 0 ? "no FTDI device found"
                                             : "no FTDI device found with index " + std::to_string(index_) + " (" +
                                                   std::to_string(seen) + " present)");
}

std::uint32_t FtdiDriver::close() {
  if (open_) ftdi_usb_close(ctx_);
  open_ = false;
  if (ctx_) ftdi_free(ctx_);
  ctx_ = nullptr;
  rx_.clear();
  return status::ok;
}

std::uint32_t FtdiDriver::fill(int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    const int n = ftdi_read_data(ctx_, rx_.reserve(kGulp), kGulp);
    rx_.commit(n > 0 ? static_cast<std::size_t>(n) : 0);
    if (n < 0) return lib_error("FTDI read");
    if (n > 0) break;
  } while (Clock::now() < deadline);
  return status::ok;
}

std::uint32_t FtdiDriver::write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) {
  put = 0;
  if (!open_) return fail(status::invalid_handle, "the device is not open");
  using Clock = std::chrono::steady_clock;
  auto last_progress = Clock::now();
  while (put < count) {
    const int n = ftdi_write_data(ctx_, src + put, static_cast<int>(count - put));
    if (n < 0) return lib_error("FTDI write");
    if (n > 0) last_progress = Clock::now();
    put += static_cast<std::uint32_t>(n);
    if (Clock::now() - last_progress > std::chrono::milliseconds(read_timeout_ms_))
      return fail(status::io_error, "FTDI write timed out");
  }
  return status::ok;
}

}  // namespace vem
