#pragma once
// Room for a new name in the directory held in Dir_buf: the run Slot_run finds, and when a
// subdirectory has none, the same after its chain has grown by a cleared cluster, up to what
// Dir_buf holds. The root keeps its fixed size.
//
// The growth writes in this order: the new cluster marked as a chain end in the FAT, the
// cleared cluster, then the link from the directory's last cluster; a stop at any point leaves
// at most a lost cluster. Reads: Dir_buf, Dir_count, In_subdir, Clus_list, Dir_cut, Fat_buf,
// the geometry. Leaves: with growth, Dir_buf, Dir_count and Clus_list one cluster longer and
// Fs_error as it was before the failed search; without, what Slot_run leaves.

#include "model/env.h"

namespace vem {

class Lookup;
class SectorTransfers;
class Writeback;
struct SlotRun;

SlotRun room_for_name(Env env, Lookup& lookup, Writeback& writeback, SectorTransfers& sectors, int lfn_count);

}  // namespace vem
