#pragma once
// Room for a new name in the directory held in Dir_buf: the run Slot_run finds, and when a
// subdirectory has none, the same after its chain has grown by a cleared cluster, up to what
// Dir_buf holds. The root keeps its fixed size.
//
// The growth writes in this order: the new cluster marked as a chain end in the FAT, the
// cleared cluster, then the link from the directory's last cluster; a stop at any point leaves
// at most a lost cluster. A group of new entries (new_entry.h) grows the directory in memory
// with next_growth and extend_dir_buf, and writes the cleared cluster before its FAT instead.
// Reads: Dir_buf, Dir_count, In_subdir, Clus_list, Dir_cut, Fat_buf, the geometry. Leaves: with
// growth, Dir_buf, Dir_count and Clus_list one cluster longer and Fs_error as it was before the
// failed search; without, what Slot_run leaves; nullopt when a write of the growth failed.

#include <cstdint>
#include <optional>

#include "model/env.h"

namespace vem {

class Lookup;
class SectorTransfers;
class Writeback;
struct SlotRun;

// The cleared cluster the subdirectory in Dir_buf would grow by: the lowest free one, to follow
// its last cluster; nullopt when it cannot grow (the root, a chain read in part, Dir_buf full).
struct Growth {
  std::uint32_t held;       // sectors of Dir_buf before it
  std::uint32_t index;      // its place in Clus_list
  std::uint16_t cluster;    // the cluster taken
  std::uint32_t last;       // the directory's last cluster, which is to link to it
  std::uint16_t last_link;  // what the last cluster's FAT entry held (its chain end)
};
std::optional<Growth> next_growth(State& st);
// Dir_buf, Clus_list and Dir_count one cleared cluster longer (the FAT and the drive untouched).
void extend_dir_buf(State& st, const Growth& g);

std::optional<SlotRun> room_for_name(Env env, Lookup& lookup, Writeback& writeback, SectorTransfers& sectors, int lfn_count);

}  // namespace vem
