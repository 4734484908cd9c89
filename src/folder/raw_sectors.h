#pragma once
// Reads and writes of the raw drive files on the Session's link, through the checked sector
// transfers. Reads go ahead in windows of whole transfer chunks, so that a tool reading in small
// pieces moves the drive at the link's speed. A drive that answers a request not ready fails that
// call with EIO and nothing more: the latch is taken back and the link readied for the next call,
// so that the rest of a failing drive stays readable. A link that went away fails every later call.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/session.h"
#include "folder/raw_drives.h"
#include "folder/server_log.h"

namespace vem {

class RawSectors {
 public:
  RawSectors(Session& session, ServerLog& log);

  // `size` bytes from `offset` of the file into out, fewer only at its end: the count (0 at or
  // past the end), or -EIO.
  long read(const RawFile& file, std::uint64_t offset, std::size_t size, char* out);
  // `size` bytes at `offset`, the sectors they share only in part read first: the count, -ENOSPC
  // for a write reaching past the file's end (nothing is written), or -EIO.
  long write(const RawFile& file, std::uint64_t offset, std::size_t size, const char* data);
  // -EIO once the link went away for good, else 0.
  int usable() const { return broken_ ? -EIO : 0; }

 private:
  // Sectors first..last of the file's drive into the window, with read-ahead up to `limit` (one
  // past the last sector that may be read ahead).
  int fill(const RawFile& file, std::uint32_t first, std::uint32_t last, std::uint32_t limit);
  // Appends what Read_n_sec brought of first..last to the window; the result as it came.
  SectorResult read_into_window(std::uint32_t first, std::uint32_t last);
  bool in_window(const RawFile& file, std::uint32_t lba) const;
  // Says which request failed and readies the drive and the link for the next call: -EIO.
  int failed(const RawFile& file, bool write, std::uint32_t first, std::uint32_t last, const SectorResult& r);
  void select(const RawFile& file);

  Session& session_;
  ServerLog& log_;
  bool broken_ = false;
  bool window_disk_ = false;
  std::uint32_t window_lba_ = 0;
  std::vector<std::uint8_t> window_;
};

}  // namespace vem
