#include "backends/ftdi_driver.h"

#include <ftdi.h>
#include <libusb.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "base/file_lock.h"

namespace vem {

namespace {

constexpr int kVendor = 0x0403;
// The FTDI chips looked for, in the order ftdi:INDEX counts them (README).
constexpr int kProducts[] = {0x6001, 0x6010, 0x6011, 0x6014, 0x6015};
constexpr unsigned char kLatencyMs = 2;  // the 16 ms default would hold back every 8-byte reply
constexpr int kUsbReadTimeoutMs = 50;    // bounds one transfer when the chip sends nothing at all
constexpr int kUsbWriteTimeoutMs = 5000;
constexpr int kGulp = 16384;

std::string node_of(libusb_device* dev) {
  char node[64];
  std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(dev),
                libusb_get_device_address(dev));
  return node;
}

// libusb cannot tell why an open failed; the device node can.
bool node_denied(libusb_device* dev) { return ::access(node_of(dev).c_str(), R_OK | W_OK) != 0 && errno == EACCES; }

Reason permission_hint(libusb_device* dev) { return Reason(Why::usb_denied, {pc(node_of(dev))}); }

// Every FTDI device libusb sees, in the order ftdi:INDEX counts them; each holds a reference the
// caller drops with libusb_unref_device. error says why the bus could not be searched.
std::vector<libusb_device*> find_all(ftdi_context* ctx, std::string& error) {
  std::vector<libusb_device*> found;
  for (int product : kProducts) {
    ftdi_device_list* list = nullptr;
    if (ftdi_usb_find_all(ctx, &list, kVendor, product) < 0) {
      error = ftdi_get_error_string(ctx);
      break;
    }
    for (ftdi_device_list* d = list; d; d = d->next) found.push_back(libusb_ref_device(d->dev));
    ftdi_list_free(&list);
  }
  return found;
}

void unref_all(std::vector<libusb_device*>& devices) {
  for (libusb_device* d : devices) libusb_unref_device(d);
  devices.clear();
}

// The tty the kernel's serial driver made of the chip (/dev/ttyUSB0), empty when it has none.
std::string kernel_tty_of(libusb_device* dev) {
  std::uint8_t ports[8];
  const int n = libusb_get_port_numbers(dev, ports, sizeof ports);
  if (n <= 0) return {};
  std::string name = std::to_string(libusb_get_bus_number(dev)) + "-";
  for (int i = 0; i < n; ++i) name.append(i ? "." : "").append(std::to_string(ports[i]));
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/sys/bus/usb/devices/" + name + ":1.0", ec)) {
    const std::string leaf = e.path().filename().string();
    if (leaf.starts_with("ttyUSB")) return "/dev/" + leaf;
  }
  return {};
}

// libusb reports an interface claimed by another program as busy; libftdi says only "unable to
// claim".
constexpr int kClaimFailed = -5;

}  // namespace

std::vector<FtdiDeviceInfo> list_ftdi_devices(std::string& error) {
  std::vector<FtdiDeviceInfo> out;
  ftdi_context* ctx = ftdi_new();
  if (!ctx) {
    error = "libftdi could not start";
    return out;
  }
  auto devices = find_all(ctx, error);
  for (std::size_t i = 0; i < devices.size(); ++i) {
    char description[128] = {}, serial[64] = {};
    FtdiDeviceInfo info{static_cast<unsigned>(i), {}, {}, {}};
    if (ftdi_usb_get_strings(ctx, devices[i], nullptr, 0, description, sizeof description, serial, sizeof serial) < 0) {
      info.problem = node_denied(devices[i]) ? permission_hint(devices[i]).text() : ftdi_get_error_string(ctx);
    } else {
      info.serial = serial;
      info.description = description;
    }
    out.push_back(std::move(info));
  }
  unref_all(devices);
  ftdi_free(ctx);
  return out;
}

namespace {

// The devices present, for a person choosing an index: "0 serial A1 "FT232R USB UART", 1 ...".
std::string describe_devices() {
  std::string error, out;
  for (const FtdiDeviceInfo& d : list_ftdi_devices(error)) {
    if (!out.empty()) out += ", ";
    out += std::to_string(d.index) +
           (d.problem.empty() ? " serial " + d.serial + " \"" + d.description + "\"" : " (no access)");
  }
  return out;
}

}  // namespace

std::uint32_t FtdiDriver::lib_error(const char* what, int code) {
  // An unplugged chip answers every transfer with "no device"; a failed write says only -1, so
  // ask the device itself.
  int config = 0;
  const bool gone = code == LIBUSB_ERROR_NO_DEVICE ||
                    (open_ && libusb_get_configuration(ctx_->usb_dev, &config) == LIBUSB_ERROR_NO_DEVICE);
  if (gone)
    return fail(status::disconnected, Reason(Why::device_disconnected_in, {pc(what), pc(ftdi_get_error_string(ctx_))}));
  return fail(status::io_error, Reason(Why::ftdi_step_failed, {pc(what), pc(ftdi_get_error_string(ctx_))}));
}

// The state the chip comes out of reset in, whatever another program left: no bit mode, 8 data
// bits, no parity, one stop bit, 9600 baud, no flow control, empty queues. The latency timer is
// the one setting of our own: it changes when short replies come, not what comes.
std::uint32_t FtdiDriver::set_reset_state() {
  using Call = int (*)(ftdi_context*);
  struct Step {
    const char* what;
    Call call;
  };
  static const Step steps[] = {
      {"bit mode reset", [](ftdi_context* c) { return ftdi_set_bitmode(c, 0x00, BITMODE_RESET); }},
      {"line properties 8N1", [](ftdi_context* c) { return ftdi_set_line_property(c, BITS_8, STOP_BIT_1, NONE); }},
      {"speed 9600", [](ftdi_context* c) { return ftdi_set_baudrate(c, 9600); }},
      {"flow control off", [](ftdi_context* c) { return ftdi_setflowctrl(c, SIO_DISABLE_FLOW_CTRL); }},
      {"latency timer", [](ftdi_context* c) { return ftdi_set_latency_timer(c, kLatencyMs); }},
      {"purging the queues", [](ftdi_context* c) { return ftdi_tcioflush(c); }},
  };
  for (const Step& s : steps)
    if (const int r = s.call(ctx_); r < 0) return lib_error(s.what, r);
  return status::ok;
}

std::uint32_t FtdiDriver::open() {
  if (open_) return status::ok;
  if (!ctx_ && !(ctx_ = ftdi_new())) return fail(status::not_opened, Reason(Why::ftdi_no_start));
  std::string error;
  auto devices = find_all(ctx_, error);
  if (index_ >= devices.size()) {
    const std::size_t seen = devices.size();
    unref_all(devices);
    close();
    if (!error.empty()) return fail(status::not_found, Reason(Why::no_ftdi_device_because, {pc(error)}));
    if (seen == 0) return fail(status::not_found, Reason(Why::no_ftdi_device));
    return fail(status::not_found,
                Reason(Why::no_ftdi_device_at, {number(index_), number(seen), pc(describe_devices())}));
  }
  libusb_device* dev = devices[index_];
  const bool denied = node_denied(dev);
  const std::string node = node_of(dev);
  // Taking the chip from the kernel's serial driver would cut off a program that has its tty.
  if (const std::string tty = kernel_tty_of(dev); !tty.empty()) {
    if (std::string holder = lock_holder_text(tty); !holder.empty()) {
      unref_all(devices);
      close();
      return fail(status::not_opened, Reason(Why::in_use_through, {pc(holder), pc(tty)}));
    }
  }
  const int r = ftdi_usb_open_dev(ctx_, dev);
  unref_all(devices);
  if (r < 0) {
    const Reason why = denied                ? permission_hint(dev)
                       : r == kClaimFailed ? Reason(Why::in_use, {pc(opener_text(node))})
                                           : Reason(Why::ftdi_said, {pc(ftdi_get_error_string(ctx_))});
    close();
    return fail(status::not_opened, why);
  }
  open_ = true;
  ctx_->usb_read_timeout = kUsbReadTimeoutMs;
  ctx_->usb_write_timeout = kUsbWriteTimeoutMs;
  if (const std::uint32_t st = set_reset_state(); st != status::ok) {
    close();
    return st;
  }
  rx_.clear();
  return status::ok;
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
    if (n < 0) return lib_error("FTDI read", n);
    if (n > 0) break;
  } while (Clock::now() < deadline);
  return status::ok;
}

std::uint32_t FtdiDriver::write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) {
  put = 0;
  if (!open_) return fail(status::invalid_handle, Reason(Why::device_not_open));
  using Clock = std::chrono::steady_clock;
  auto last_progress = Clock::now();
  while (put < count) {
    const int n = ftdi_write_data(ctx_, src + put, static_cast<int>(count - put));
    if (n < 0) return lib_error("FTDI write", n);
    if (n > 0) last_progress = Clock::now();
    put += static_cast<std::uint32_t>(n);
    if (Clock::now() - last_progress > std::chrono::milliseconds(read_timeout_ms_))
      return fail(status::io_error, Reason(Why::ftdi_write_timed_out));
  }
  return status::ok;
}

}  // namespace vem
