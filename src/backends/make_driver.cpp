#include "backends/make_driver.h"

#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>

#include "backends/emu_driver.h"
#include "backends/ftdi_driver.h"
#include "backends/tty_driver.h"

namespace vem {

namespace {

// What an unusable spec gives: a driver that cannot be opened, saying why.
class UnusableDriver : public Driver {
 public:
  explicit UnusableDriver(Reason why) : why_(std::move(why)) {}
  std::uint32_t open() override { return status::not_found; }
  std::uint32_t get_status(QueueStatus& out) override {
    out = {};
    return status::invalid_handle;
  }
  std::uint32_t read(std::uint8_t*, std::uint32_t, std::uint32_t& got) override {
    got = 0;
    return status::invalid_handle;
  }
  std::uint32_t write(const std::uint8_t*, std::uint32_t, std::uint32_t& put) override {
    put = 0;
    return status::invalid_handle;
  }
  std::uint32_t close() override { return status::ok; }
  Reason last_error() const override { return why_; }

 private:
  Reason why_;
};

std::unique_ptr<Driver> unusable(std::string_view spec, Why why) {
  return std::make_unique<UnusableDriver>(Reason(Why::bad_device_spec, {pc(std::string(spec))}, Reason(why)));
}

// emu:CARD.img[,DISK.img] (either may be left empty: no such drive).
std::unique_ptr<Driver> emu_driver(std::string_view spec, std::string_view images) {
  const auto comma = images.find(',');
  EmuConfig cfg;
  cfg.recorder.card.image = std::string(images.substr(0, comma));
  if (comma != std::string_view::npos) cfg.recorder.disk.image = std::string(images.substr(comma + 1));
  if (cfg.recorder.disk.image.find(',') != std::string::npos) return unusable(spec, Why::emu_two_images);
  if (cfg.recorder.card.image.empty() && cfg.recorder.disk.image.empty())
    return unusable(spec, Why::emu_needs_image);
  return std::make_unique<EmuDriver>(std::move(cfg));
}

std::unique_ptr<Driver> ftdi_driver(std::string_view spec, std::string_view index) {
  unsigned n = 0;
  if (!index.empty()) {
    const auto [end, ec] = std::from_chars(index.data(), index.data() + index.size(), n);
    if (ec != std::errc() || end != index.data() + index.size()) return unusable(spec, Why::ftdi_index_not_number);
  }
  return std::make_unique<FtdiDriver>(n);
}

}  // namespace

std::unique_ptr<Driver> make_driver(std::string_view spec) {
  if (spec.starts_with("emu:")) return emu_driver(spec, spec.substr(4));
  if (spec == "ftdi") return ftdi_driver(spec, {});
  if (spec.starts_with("ftdi:")) return ftdi_driver(spec, spec.substr(5));
  if (spec.find('/') != std::string_view::npos) return std::make_unique<TtyDriver>(std::string(spec));
  return unusable(spec, Why::not_a_device_spec);
}

std::string resolve_device_spec(std::string_view flag_value) {
  if (!flag_value.empty()) return std::string(flag_value);
  if (const char* env = std::getenv("VEM_DEVICE"); env && *env) return env;
  return "ftdi:0";
}

}  // namespace vem
