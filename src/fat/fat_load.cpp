/*
 * Brings FAT 1 into Fat_buf by way of Sec_buf; Boot_sec and Fat1_start must be set beforehand.
 */
#include "fat/fat_load.h"

#include <cstring>

#include "base/bytes.h"
#include "fat/fat_table.h"
#include "fat/volume.h"
#include "records/first_sectors.h"

namespace vem {

bool load_fat(State& st, SectorTransfers& sectors) {
  const std::int32_t f = lds16(st.Boot_sec.data() + boot_sec::fat_secs);
  // Keeps the copy below within Fat_buf, and keeps secs - 1 from wrapping at zero.
  if (f < 1 || f > static_cast<std::int32_t>(kFatBufSectors)) return false;
  const auto secs = static_cast<std::uint32_t>(f);
  if (!read_checked(st, sectors, st.vol.Fat1_start, st.vol.Fat1_start + secs - 1)) return false;
  std::memcpy(st.Fat_buf.data(), st.Sec_buf.data(), std::size_t{secs} * kSector);
  // Only after the copy, since it declares Fat_buf equal to FAT 1.
  fat_loaded(st);
  return true;
}

}  // namespace vem
