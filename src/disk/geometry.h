#pragma once
// The volume geometry a FAT16 boot sector gives: where its FATs, root and data area lie behind
// Part_start and how many clusters a partition of a given size holds. The mount and a new
// partition both derive the shared geometry through here.

#include <cstdint>

#include "model/state.h"

namespace vem {

// The boot sector's layout fields, in 64 bits so that nothing wraps before it is checked.
struct Layout {
  std::int32_t bytes_per_sec, reserved, fat_secs, root_entries;
  std::uint32_t sec_per_clus;
  std::uint64_t root_secs, overhead;  // overhead: sectors in front of cluster 2
  std::uint32_t total_secs;           // the volume's own size: the 16-bit count, else the 32-bit one
};

Layout layout_of(const Bytes<512>& boot);

// Fat1_start, Fat2_start, Root_start, Root_secs, Data_start and the Clus_count entry of
// Act_drive, from Boot_sec, Part_start, Sec_per_clus and the partition's sector count. The
// clusters are counted in the partition or in the volume, whichever ends first: a volume that
// other systems made may stop short of its partition, and a cluster past its end is no cluster
// of theirs. The boot sector must have passed the mount's checks or be a new volume's.
void set_geometry(State& st, std::uint32_t part_secs);

}  // namespace vem
