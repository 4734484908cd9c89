/*
 * Turns a device name into a Driver that is never null: platform_driver() tries it first, and a
 * name it does not recognise becomes an UnusableDriver. Bad names therefore surface at open(),
 * through the same status and last_error() path as a device that fails.
 */
#include "backends/make_driver.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "backends/platform_driver.h"

namespace vem {

namespace {

// What an unusable device name gives: a driver that cannot be opened, saying why.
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
  // The reason is fixed at construction, so it can be read before open() as well as after.
  Reason last_error() const override { return why_; }

 private:
  Reason why_;
};

}  // namespace

std::unique_ptr<Driver> unusable_driver(std::string_view spec, Reason why) {
  return std::make_unique<UnusableDriver>(Reason(Why::bad_device_spec, {pc(std::string(spec))}, std::move(why)));
}

std::unique_ptr<Driver> make_driver(std::string_view spec) {
  // Null means only that the name was not recognised; a recognised but malformed one arrives as an
  // unusable driver with its own, more exact reason.
  if (auto driver = platform_driver(spec)) return driver;
  return unusable_driver(spec, Reason(Why::not_a_device_spec, {pc(kPlatformSpecs)}));
}

std::string resolve_device_spec(std::string_view flag_value) {
  if (!flag_value.empty()) return std::string(flag_value);
  // A VEM_DEVICE that is set but empty counts as unset.
  if (const char* env = std::getenv("VEM_DEVICE"); env && *env) return env;
  return default_device_spec();
}

}  // namespace vem
