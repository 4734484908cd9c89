// The Linux backends: the emulator in this process, libftdi, a tty.

#include <charconv>
#include <memory>
#include <string>

#include "backends/emu_driver.h"
#include "backends/ftdi_driver.h"
#include "backends/platform_driver.h"
#include "backends/tty_driver.h"

namespace vem {

namespace {

// emu:CARD.img[,DISK.img] (either may be left empty: no such drive).
std::unique_ptr<Driver> emu_driver(std::string_view spec, std::string_view images) {
  const auto comma = images.find(',');
  EmuConfig cfg;
  // Without a comma, substr(0, npos) takes the whole text as the card. ",b.img" leaves the card
  // empty and gives only a disk.
  cfg.recorder.card.image = std::string(images.substr(0, comma));
  if (comma != std::string_view::npos) cfg.recorder.disk.image = std::string(images.substr(comma + 1));
  // Only the first comma splits, so a third name shows up as a comma inside the disk part: "a,b,c"
  // gives disk "b,c".
  if (cfg.recorder.disk.image.find(',') != std::string::npos) return unusable_driver(spec, Reason(Why::emu_two_images));
  if (cfg.recorder.card.image.empty() && cfg.recorder.disk.image.empty())
    return unusable_driver(spec, Reason(Why::emu_needs_image));
  return std::make_unique<EmuDriver>(std::move(cfg));
}

std::unique_ptr<Driver> ftdi_driver(std::string_view spec, std::string_view index) {
  unsigned n = 0;
  // Both "ftdi" and "ftdi:" come here with an empty index and mean device 0.
  if (!index.empty()) {
    const auto [end, ec] = std::from_chars(index.data(), index.data() + index.size(), n);
    // The number must use up all the text: "2x" stops early and is refused, as are "-1" and a
    // value too big for unsigned.
    if (ec != std::errc() || end != index.data() + index.size()) return unusable_driver(spec, Reason(Why::ftdi_index_not_number));
  }
  return std::make_unique<FtdiDriver>(n);
}

}  // namespace

const char* const kPlatformSpecs = "emu:CARD.img[,DISK.img], a tty path such as /dev/ttyUSB0, or ftdi[:INDEX]";

std::string default_device_spec() { return "ftdi:0"; }

// The prefixes are tested before the slash because image paths may hold one: "emu:/tmp/a.img"
// would otherwise be opened as a tty. A name such as "ftdi0" matches nothing and gives null.
std::unique_ptr<Driver> platform_driver(std::string_view spec) {
  if (spec.starts_with("emu:")) return emu_driver(spec, spec.substr(4));
  if (spec == "ftdi") return ftdi_driver(spec, {});
  if (spec.starts_with("ftdi:")) return ftdi_driver(spec, spec.substr(5));
  if (spec.find('/') != std::string_view::npos) return std::make_unique<TtyDriver>(std::string(spec));
  return nullptr;
}

}  // namespace vem
