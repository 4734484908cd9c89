#pragma once
// Loading FAT 1 of the mounted volume into Fat_buf: by the mount, and again by a copy that
// starts while the failure latch of an earlier press is set (memory may then hold changes the
// volume does not).

#include "model/state.h"

namespace vem {

class SectorTransfers;

// Reads the boot sector's sectors-per-FAT count of sectors from Fat1_start into Fat_buf. False,
// after Error_1, when the read failed; Fat_buf is then as it was.
bool load_fat(State& st, SectorTransfers& sectors);

}  // namespace vem
