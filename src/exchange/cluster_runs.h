#pragma once
// A file's cluster chain in Fat_buf as runs of adjacent clusters, each read with one sector
// transfer. A link that leaves the volume (or what a request can address) or comes back to a
// cluster already met ends the walk as damaged, so a broken FAT never leads a copy into the sectors of other files; and since every
// run takes clusters not met before, the walk always ends.

#include <bitset>
#include <cstdint>

#include "fat/volume.h"
#include "link/sector_transfers.h"
#include "model/state.h"

namespace vem {

class ClusterRuns {
 public:
  enum class Step { run, end, damaged };
  struct Run {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };

  // Where the walk starts: behind cluster `first` (which the caller has read on its own), or
  // with it, so that the first run holds the file's first cluster too.
  enum class From { behind_first, first };

  // A run holds at most `limit` clusters.
  // Reads (at each step): Fat_buf, the Clus_count entry of Act_drive. Leaves nothing.
  ClusterRuns(const State& st, std::uint32_t first, std::uint32_t limit, From from = From::behind_first);

  // The next run, or the end of the chain (a link below 2 or above 0xFFF7), or damage.
  Step next(Run& run);

 private:
  // On the volume, not met before, and with its last sector inside what a request can address
  // (a geometry that reaches past it would otherwise fail the link, not the file).
  bool usable(std::uint32_t c) const {
    return in_volume(st_, c) && !seen_.test(c) &&
           std::uint64_t{st_.vol.Data_start} + std::uint64_t{c - 2 + 1} * st_.vol.Sec_per_clus <= kLbaLimit;
  }
  Step run_from(std::uint32_t c, Run& run);

  const State& st_;
  std::uint32_t current_;
  std::uint32_t limit_;
  bool at_first_;
  std::bitset<kFatEntries> seen_;
};

}  // namespace vem
