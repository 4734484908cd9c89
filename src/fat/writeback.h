#pragma once
// Writing changes of the in-memory directory and FAT back to the drive: the directory sector
// (root) or cluster (subdirectory) that holds an entry, and Fat_buf to both FATs. Nothing is
// written while Fs_error is set or while no usable volume geometry is there.

#include <cstdint>

#include "model/env.h"

namespace vem {

class SectorTransfers;

class Writeback {
 public:
  Writeback(Env env, SectorTransfers& sectors);

  // The directory sector (root) or cluster (subdirectory) of entry `index` of Dir_buf. Reads:
  // Fs_error, Sec_per_clus, Dir_count, In_subdir, Clus_list, Root_start, Data_start, Clus_count of
  // Act_drive, Dir_buf. Leaves: Sec_buf, First_sec/Last_sec; a failed write leaves Sec_error or
  // Link_error (with Error_1's message) or, refused, Fs_error = 1. Writes nothing while Fs_error is
  // set.
  void Zapis_Katalgu(std::int32_t index);
  // The first FAT-size sectors of Fat_buf to FAT 1, then FAT 2. Reads: Fs_error, Sec_per_clus, the
  // FAT size in Boot_sec, Fat1_start, Fat2_start, Fat_buf. Leaves what Zapis_Katalgu leaves; FAT 2
  // is not written after a failed FAT 1.
  void Zapis_FAT();

 private:
  Env env_;
  SectorTransfers& sectors_;
};

}  // namespace vem
