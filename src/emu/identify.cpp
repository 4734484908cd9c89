/*
 * Fills a zeroed identify block from an IdentifyInfo, so words not set here read as 0. One capped
 * sector count feeds both the cylinder figure and the LBA total.
 */
#include "emu/identify.h"

#include <algorithm>

#include "base/bytes.h"
#include "records/identify_record.h"

namespace vem::emu {

namespace {

constexpr std::uint32_t kGeneralCard = 0x848A;   // CompactFlash signature
constexpr std::uint32_t kGeneralDisk = 0x0040;   // fixed disk
constexpr std::uint32_t kLbaSupported = 1u << 9;
constexpr std::uint32_t kMaxCylinders = 16383;
constexpr std::uint32_t kLba28Max = 0x0FFFFFFF;

// Blanks first, then the text over them; text longer than the field is cut, and no terminator is
// added.
void put_text(std::uint8_t* dst, std::size_t len, const std::string& text) {
  std::fill_n(dst, len, static_cast<std::uint8_t>(' '));
  std::copy_n(text.begin(), std::min(len, text.size()), dst);
}

}  // namespace

std::array<std::uint8_t, identify::kBytes> build_identify(const IdentifyInfo& info) {
  std::array<std::uint8_t, identify::kBytes> id{};
  std::uint8_t* p = id.data();
  const std::uint32_t sectors = std::min(info.sectors, kLba28Max);
  // At least 1, so zero heads or sectors per track cannot cause a division by zero below.
  const std::uint32_t per_cylinder = std::max<std::uint32_t>(1, std::uint32_t{info.heads} * info.sectors_per_track);
  namespace f = vem::identify;
  st16(p + f::general, info.card ? kGeneralCard : kGeneralDisk);
  // With 16 heads and 63 sectors per track, 1,000,000 sectors give 1,000,000 / 1008 = 992
  // cylinders.
  st16(p + f::cylinders, std::min(kMaxCylinders, sectors / per_cylinder));
  st16(p + f::heads, info.heads);
  st16(p + f::sectors_per_track, info.sectors_per_track);
  put_text(p + f::serial, f::serial_len, info.serial);
  put_text(p + f::firmware, f::firmware_len, "1.0");
  put_text(p + f::model, f::model_len, info.model);
  st16(p + f::capabilities, kLbaSupported);
  st32(p + f::lba_sectors, sectors);
  return id;
}

}  // namespace vem::emu
