#pragma once
// A file's cluster chain in Fat_buf as runs of adjacent clusters, each read with one sector
// transfer. A link that leaves the volume (or what a request can address), comes back to a
// cluster already met, or reaches a cluster that the FAT itself marks free, reserved or bad ends
// the walk as damaged, so a broken FAT never leads a copy into the sectors of other files; and
// since every run takes clusters not met before, the walk always ends. Given the clusters that
// the chains of several entries of a directory hold, it ends there as damaged too.

#include <bitset>
#include <cstdint>
#include <vector>

#include "fat/dir_view.h"
#include "fat/volume.h"
#include "link/sector_transfers.h"
#include "model/state.h"

namespace vem {

// The clusters that the chains of two or more live entries of a directory hold ("." and ".."
// among them): a cross-link, whose bytes belong to no one entry for sure. Entries that start on
// one cluster are one chain under two names and share nothing for this. Reads Fat_buf and the
// Clus_count entry of Act_drive.
class SharedClusters {
 public:
  SharedClusters(const State& st, DirView dir);
  bool test(std::uint32_t c) const { return c < shared_.size() && shared_[c]; }

 private:
  std::vector<bool> shared_;
};

class ClusterRuns {
 public:
  enum class Step { run, end, damaged };
  // Why a walk ended as damaged.
  enum class Damage { none, broken, shared, marked };
  struct Run {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };

  // Where the walk starts: behind cluster `first` (which the caller has read on its own), or
  // with it, so that the first run holds the file's first cluster too.
  enum class From { behind_first, first };

  // A run holds at most `limit` clusters; no run takes a cluster of `shared` (when given, it
  // outlives the walk).
  // Reads (at each step): Fat_buf, the Clus_count entry of Act_drive. Leaves nothing.
  ClusterRuns(const State& st, std::uint32_t first, std::uint32_t limit, From from = From::behind_first,
              const SharedClusters* shared = nullptr);

  // The next run, or the end of the chain (a link below 2 or above 0xFFF7), or damage.
  Step next(Run& run);
  // After Step::damaged: what the walk met.
  Damage damage() const { return damage_; }

 private:
  // On the volume, not met before, held by this chain alone, marked as used by the FAT, and with
  // its last sector inside what a request can address (a geometry that reaches past it would
  // otherwise fail the link, not the file). Says why not in damage_.
  bool usable(std::uint32_t c);
  Step run_from(std::uint32_t c, Run& run);

  const State& st_;
  std::uint32_t current_;
  std::uint32_t limit_;
  bool at_first_;
  const SharedClusters* shared_;
  Damage damage_ = Damage::none;
  std::bitset<kFatEntries> seen_;
};

}  // namespace vem
