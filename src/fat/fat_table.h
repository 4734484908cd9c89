#pragma once
// The FAT of the mounted volume as a table over the bytes of Fat_buf: its entries, the searches
// for free clusters, and the sectors each FAT copy on the drive has not got yet. Pure: the table
// works on the bytes and bits it is given and reads nothing else.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/state.h"

namespace vem {

using FatStale = std::bitset<kFatBufSectors>;

class FatTable {
 public:
  // `fat`: the FAT's bytes; `top`: the volume's count of data clusters; `stale1`/`stale2` (may
  // be null for a table that is only read) get the sector of every entry set.
  FatTable(std::span<std::uint8_t> fat, std::uint32_t top, FatStale* stale1 = nullptr, FatStale* stale2 = nullptr);

  // The entry of cluster c; 0 outside the table.
  std::uint16_t get(std::uint32_t c) const;
  // Sets the entry of cluster c (nothing outside the table) and marks its sector stale in both
  // copies, also when the value does not change.
  void set(std::uint32_t c, std::uint16_t value);
  // First cluster from `start` up to and including top whose entry is 0; 0 when none, and for a
  // start of 1 or less.
  std::uint16_t first_free(std::uint32_t start) const;
  // Clusters from 2 up to, not including, top whose entry is 0.
  std::uint16_t free_count() const;

 private:
  std::span<std::uint8_t> fat_;
  std::uint32_t top_;
  FatStale* stale1_;
  FatStale* stale2_;
};

// The table of the mounted volume (Fat_buf, the Clus_count entry of Act_drive, the stale bits).
FatTable fat_table(State& st);

// Fat_buf has just been loaded from FAT 1 at Fat1_start: FAT 1 holds every sector, FAT 2 (which
// a volume made elsewhere may hold otherwise) is written whole by the next write-back.
void fat_loaded(State& st);

}  // namespace vem
