#pragma once
// Writing changes of the in-memory directory and FAT back to the drive: of the directory sector
// (root) or cluster (subdirectory) that holds an entry, the sectors the drive does not hold as
// Dir_buf does; of Fat_buf, the sectors each FAT copy has not got yet, FAT 1 before FAT 2. The
// drive ends up as if the whole sector, cluster or FAT had been written. Nothing is written while
// Fs_error is set or while no usable volume geometry is there.
//
// Reads: Dir_buf, Dir_disk and Dir_lba, Fat_buf and its stale bits, In_subdir, Clus_list, the
// geometry. Leaves: Sec_buf, First_sec/Last_sec of the last write; Dir_disk, Dir_lba and the
// stale bits describe the drive again.

#include <cstdint>

#include "model/env.h"

namespace vem {

class SectorTransfers;

class Writeback {
 public:
  Writeback(Env env, SectorTransfers& sectors);

  void Zapis_Katalgu(std::int32_t index);
  void Zapis_FAT();

  // Writes the whole sector or cluster and both whole FATs every time, changed or not: the
  // behaviour the write-back of changes is checked against.
  void write_whole(bool whole) { whole_ = whole; }

 private:
  // Writes the sectors first..first+count-1 of Dir_buf (drive sectors lba..) that the drive may
  // not hold as Dir_buf does. False after a failed write.
  bool write_dir_sectors(std::uint32_t first, std::uint32_t count, std::uint32_t lba);

  Env env_;
  SectorTransfers& sectors_;
  bool whole_ = false;
};

// A directory sector of Dir_buf has just been read from (or written to) drive sector lba:
// Dir_disk holds it as the drive does.
void dir_sector_known(State& st, std::uint32_t sector, std::uint32_t lba);
// Dir_disk no longer says anything about what the drive holds (a new read begins).
void dir_sectors_forgotten(State& st);

}  // namespace vem
