/*
 * Splits a linear sector number by the heads and sectors per track in DriveState, and packs
 * cylinder and sector into one 16-bit field or unpacks them.
 */
#include "disk/chs.h"

#include "model/state.h"

namespace vem {

std::optional<ChsAddress> Chs::LBA_CHS(std::uint32_t lba, int drive) const {
  const DriveState& d = st_.drive;
  const auto heads = static_cast<std::uint32_t>(drive == 0 ? d.Pcc_heads : d.Hdd_heads);
  const auto spt = static_cast<std::uint32_t>(drive == 0 ? d.Pcc_spt : d.Hdd_spt);
  if (heads == 0 || spt == 0 || lba > st_.sec.Drive_secs) return std::nullopt;
  const std::uint32_t per_cyl = heads * spt;
  const std::uint32_t r = lba % per_cyl;
  // Only the sector counts from 1: with 255 heads and 63 sectors per track, lba 16128 gives
  // cylinder 1, head 1, sector 1.
  return ChsAddress{static_cast<std::int32_t>((lba / per_cyl) % 65536), static_cast<std::int32_t>((r / spt) % 256),
                    static_cast<std::int32_t>(((r % spt) + 1) % 64)};
}

std::uint16_t CHS_CylSec(const ChsAddress& at) {
  const auto c = static_cast<std::uint32_t>(at.cyl) % 1024;  // cylinder 1024 wraps to 0
  const auto s = static_cast<std::uint32_t>(at.sec) % 64;
  // Cylinder bits 8 and 9 share the low byte with the sector: cylinder 300, sector 5 gives 0x2C45.
  const std::uint32_t low = s | ((c / 256) * 64);
  return static_cast<std::uint16_t>(low | ((c % 256) << 8));
}

ChsAddress CylSec_CHS(std::uint16_t field) {
  const std::uint32_t low = field & 0xFF, high = field >> 8;
  return {static_cast<std::int32_t>(high + (low & 0xC0) * 4), 0, static_cast<std::int32_t>(low & 0x3F)};
}

}  // namespace vem
