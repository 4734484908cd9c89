#include "fat/dir_growth.h"

#include <cstring>

#include "fat/fat_table.h"
#include "fat/lookup.h"
#include "fat/volume.h"
#include "fat/writeback.h"
#include "model/state.h"

namespace vem {
namespace {

// Adds a cleared cluster to the end of the subdirectory's chain. False, with nothing linked,
// when the directory cannot grow or a write failed.
bool grow(State& st, Writeback& writeback, SectorTransfers& sectors) {
  DirState& d = st.dir;
  const std::uint32_t spc = st.vol.Sec_per_clus;
  if (d.In_subdir != 1 || d.Dir_cut != 0 || spc == 0) return false;  // a cut chain's end is unknown
  const std::uint32_t held = d.Dir_count / 16;                       // sectors
  const std::uint32_t k = held / spc;                                // clusters held
  if (k == 0 || held % spc != 0 || held + spc > kDirBufSectors || k >= d.Clus_list.size()) return false;
  const std::uint32_t last = (d.Clus_list[k - 1] & 0xFFFF) + 2;
  FatTable fat = fat_table(st);
  const std::uint16_t c = fat.first_free(2);
  if (c <= 1 || !in_volume(st, last) || fat.get(last) < kChainEnd) return false;

  fat.set(c, 0xFFFF);
  if (!writeback.Zapis_FAT()) return false;
  std::memset(st.Sec_buf.data(), 0, std::size_t{spc} * kSector);
  const std::uint32_t first = cluster_lba(st, c);
  if (!write_checked(st, sectors, first, first + spc - 1)) return false;
  fat.set(last, c);
  if (!writeback.Zapis_FAT()) return false;

  std::memset(st.Dir_buf.data() + std::size_t{held} * kSector, 0, std::size_t{spc} * kSector);
  for (std::uint32_t j = 0; j < spc; ++j) dir_sector_known(st, held + j, first + j);
  d.Clus_list[k] = c - 2u;
  d.Dir_count += spc * 16;
  return true;
}

}  // namespace

SlotRun room_for_name(Env env, Lookup& lookup, Writeback& writeback, SectorTransfers& sectors, int lfn_count) {
  State& st = env.st;
  const std::uint8_t fs_error = st.sec.Fs_error;
  SlotRun run = lookup.Slot_run(lfn_count);
  if (run.ok || fs_error != 0) return run;
  // The write-backs of the growth run as they would have without the failed search; should the
  // directory not grow, the search's verdict stands.
  const std::uint8_t verdict = st.sec.Fs_error;
  st.sec.Fs_error = fs_error;
  if (!grow(st, writeback, sectors)) {
    st.sec.Fs_error = static_cast<std::uint8_t>(st.sec.Fs_error | verdict);
    return run;
  }
  return lookup.Slot_run(lfn_count);
}

}  // namespace vem
