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

  void Zapis_Katalgu(std::int32_t index);
  void Zapis_FAT();

 private:
  Env env_;
  SectorTransfers& sectors_;
};

}  // namespace vem
