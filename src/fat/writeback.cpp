#include "fat/writeback.h"

#include <cstring>

#include "base/bytes.h"
#include "records/first_sectors.h"
#include "fat/volume.h"

namespace vem {

Writeback::Writeback(Env env, SectorTransfers& sectors) : env_(env), sectors_(sectors) {}

void Writeback::Zapis_Katalgu(std::int32_t index) {
  State& st = env_.st;
  if (st.sec.Fs_error || !volume_usable(st)) return;
  if (index < 0 || static_cast<std::uint32_t>(index) >= st.dir.Dir_count) return;
  const auto s = static_cast<std::uint32_t>(index) / 16;
  std::uint32_t first = 0, last = 0;
  if (st.dir.In_subdir == 1) {
    const std::uint32_t spc = st.vol.Sec_per_clus;
    const std::uint32_t k = s / spc;
    const std::uint32_t c = (st.dir.Clus_list[k] & 0xFFFF) + 2;
    if (!in_volume(st, c)) return;  // Dir_count never passes the chain read, but stay on the volume
    std::memcpy(st.Sec_buf.data(), st.Dir_buf.data() + std::size_t{k} * spc * kSector, std::size_t{spc} * kSector);
    first = cluster_lba(st, c);
    last = first + spc - 1;
  } else {
    std::memcpy(st.Sec_buf.data(), st.Dir_buf.data() + std::size_t{s} * kSector, kSector);
    first = last = st.vol.Root_start + s;
  }
  write_checked(st, sectors_, first, last);
}

void Writeback::Zapis_FAT() {
  State& st = env_.st;
  if (st.sec.Fs_error || !volume_usable(st)) return;
  const std::int32_t f = lds16(st.Boot_sec.data() + boot_sec::fat_secs);
  if (f < 1 || f > static_cast<std::int32_t>(kFatBufSectors)) return;
  const auto secs = static_cast<std::uint32_t>(f);
  std::memcpy(st.Sec_buf.data(), st.Fat_buf.data(), std::size_t{secs} * kSector);
  if (!write_checked(st, sectors_, st.vol.Fat1_start, st.vol.Fat1_start + secs - 1)) return;
  write_checked(st, sectors_, st.vol.Fat2_start, st.vol.Fat2_start + secs - 1);
}

}  // namespace vem
