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

#include "link/sector_result.h"
#include "model/env.h"

namespace vem {

class SectorTransfers;

class Writeback {
 public:
  Writeback(Env env, SectorTransfers& sectors);

  // The directory sector (root) or cluster (subdirectory) of entry `index` of Dir_buf. Reads:
  // Fs_error, Sec_per_clus, Dir_count, In_subdir, Clus_list, Root_start, Data_start, Clus_count of
  // Act_drive, Dir_buf. Leaves: Sec_buf, First_sec/Last_sec; a failed write leaves Sec_error or
  // Link_error (with Error_1's message) or, refused, Fs_error = 1. Writes nothing (refused) while
  // Fs_error is set. Returns how the write ended (done when nothing had changed).
  SectorResult Zapis_Katalgu(std::int32_t index);
  // The first FAT-size sectors of Fat_buf to FAT 1, then FAT 2. Reads: Fs_error, Sec_per_clus, the
  // FAT size in Boot_sec, Fat1_start, Fat2_start, Fat_buf. Leaves what Zapis_Katalgu leaves; FAT 2
  // is not written after a failed FAT 1. Returns how the writes ended.
  SectorResult Zapis_FAT();

  // How a write of every changed directory sector ended; on a failure, the sectors of Dir_buf
  // the failed request carried (what the drive holds of them is unknown).
  struct DirWrite {
    SectorResult result;
    std::uint32_t failed_first = 0, failed_count = 0;
  };
  // Every sector of Dir_buf the drive may not hold as Dir_buf does, in ascending order, those
  // adjacent on the drive in one request of up to a chunk: a stop leaves a prefix of the changes,
  // so no live entry stands behind a slot still free on the drive. Reads and leaves what
  // Zapis_Katalgu does.
  DirWrite write_dir_changes();

  // Writes the whole sector or cluster and both whole FATs every time, changed or not: the
  // behaviour the write-back of changes is checked against.
  void write_whole(bool whole) { whole_ = whole; }

 private:
  // Writes the sectors first..first+count-1 of Dir_buf (drive sectors lba..) that the drive may
  // not hold as Dir_buf does; the first failed write ends it.
  SectorResult write_dir_sectors(std::uint32_t first, std::uint32_t count, std::uint32_t lba);
  // One request: sectors s..s+n-1 of Dir_buf to drive sectors lba.., Dir_disk and Dir_lba then
  // holding what the drive holds.
  SectorResult write_dir_run(std::uint32_t s, std::uint32_t n, std::uint32_t lba);

  Env env_;
  SectorTransfers& sectors_;
  bool whole_ = false;
};

// A directory sector of Dir_buf has just been read from (or written to) drive sector lba:
// Dir_disk holds it as the drive does.
void dir_sector_known(State& st, std::uint32_t sector, std::uint32_t lba);
// Whether the drive holds sector `sector` of Dir_buf as Dir_buf holds it now.
bool dir_sector_on_drive(const State& st, std::uint32_t sector);
// Dir_disk no longer says anything about what the drive holds (a new read begins).
void dir_sectors_forgotten(State& st);

}  // namespace vem
