#include "fat/dir_growth.h"

#include <cstring>
#include <optional>

#include "fat/fat_table.h"
#include "fat/lookup.h"
#include "fat/volume.h"
#include "fat/writeback.h"
#include "model/state.h"

namespace vem {

std::optional<Growth> next_growth(State& st) {
  DirState& d = st.dir;
  const std::uint32_t spc = st.vol.Sec_per_clus;
  if (d.In_subdir != 1 || d.Dir_cut != 0 || spc == 0) return std::nullopt;  // a cut chain's end is unknown
  const std::uint32_t held = d.Dir_count / 16;                              // sectors
  const std::uint32_t k = held / spc;                                       // clusters held
  if (k == 0 || held % spc != 0 || held + spc > kDirBufSectors || k >= d.Clus_list.size()) return std::nullopt;
  const std::uint32_t last = (d.Clus_list[k - 1] & 0xFFFF) + 2;
  FatTable fat = fat_table(st);
  const std::uint16_t c = fat.first_free(2);
  if (c <= 1 || !in_volume(st, last) || fat.get(last) < kChainEnd) return std::nullopt;
  return Growth{held, k, c, last, fat.get(last)};
}

void extend_dir_buf(State& st, const Growth& g) {
  DirState& d = st.dir;
  const std::uint32_t spc = st.vol.Sec_per_clus;
  std::memset(st.Dir_buf.data() + std::size_t{g.held} * kSector, 0, std::size_t{spc} * kSector);
  d.Clus_list[g.index] = g.cluster - 2u;
  d.Dir_count += spc * 16;
}

namespace {

enum class Grown { yes, cannot, write_failed };

// Adds a cleared cluster to the end of the subdirectory's chain; nothing is linked when the
// directory cannot grow or a write failed.
Grown grow(State& st, Writeback& writeback, SectorTransfers& sectors) {
  const std::optional<Growth> g = next_growth(st);
  if (!g) return Grown::cannot;
  const std::uint32_t spc = st.vol.Sec_per_clus;
  FatTable fat = fat_table(st);
  fat.set(g->cluster, 0xFFFF);
  if (!writeback.Zapis_FAT()) return Grown::write_failed;
  std::memset(st.Sec_buf.data(), 0, std::size_t{spc} * kSector);
  const std::uint32_t first = cluster_lba(st, g->cluster);
  if (!write_checked(st, sectors, first, first + spc - 1)) return Grown::write_failed;
  fat.set(g->last, g->cluster);
  if (!writeback.Zapis_FAT()) return Grown::write_failed;

  extend_dir_buf(st, *g);
  for (std::uint32_t j = 0; j < spc; ++j) dir_sector_known(st, g->held + j, first + j);
  return Grown::yes;
}

}  // namespace

std::optional<SlotRun> room_for_name(Env env, Lookup& lookup, Writeback& writeback, SectorTransfers& sectors, int lfn_count) {
  State& st = env.st;
  const std::uint8_t fs_error = st.sec.Fs_error;
  SlotRun run = lookup.Slot_run(lfn_count);
  if (run.ok || fs_error != 0) return run;
  // The write-backs of the growth run as they would have without the failed search; should the
  // directory not grow, the search's verdict stands.
  const std::uint8_t verdict = st.sec.Fs_error;
  st.sec.Fs_error = fs_error;
  const Grown grown = grow(st, writeback, sectors);
  if (grown == Grown::write_failed) return std::nullopt;  // the drive failed, not the search
  if (grown == Grown::cannot) {
    st.sec.Fs_error = static_cast<std::uint8_t>(st.sec.Fs_error | verdict);
    return run;
  }
  return lookup.Slot_run(lfn_count);
}

}  // namespace vem
