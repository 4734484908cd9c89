#pragma once
// The proof of a copy: each file a press copied is read back and compared byte for byte. The
// recorder side is read through its clusters as ">" reads them (the first cluster, then the runs
// of its chain in Fat_buf); the PC side is read from its file, after a copy to the PC with its
// cached pages dropped first, so that the bytes come from the disk. A file that differs moves
// from copied to failed, with a note naming it and the first differing byte. After "<" the
// file's FAT sectors (both FATs) and the directory sectors written for it are read back too and
// compared with what was written; one that differs fails the file, naming that sector.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exchange/copy_report.h"
#include "model/env.h"
#include "model/reason.h"

namespace vem {

class SectorTransfers;

class ReadBack {
 public:
  ReadBack(Env env, SectorTransfers& sectors);

  // Checks report.files; from_disk after a copy to the PC.
  void check(CopyReport& report, bool from_disk);

 private:
  struct Verdict {
    bool equal = false;
    std::uint64_t offset = 0;  // the first differing byte when not equal
    Reason why;                // what kept the check from finishing, empty when it finished
    Reason metadata;           // the FAT or directory sector found changed, empty when none
  };
  Reason metadata_differs(const CopyReport& report, const CopiedFile& file);
  Verdict compare(const CopiedFile& file, bool from_disk);
  // Compares the first `n` bytes of Sec_buf with the PC file's bytes at `at`.
  bool same(int fd, std::uint64_t at, std::uint32_t n, std::uint64_t& offset);

  Env env_;
  SectorTransfers& sectors_;
  std::vector<std::uint8_t> pc_bytes_;
};

}  // namespace vem
