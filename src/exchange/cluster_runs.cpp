#include "exchange/cluster_runs.h"

#include <algorithm>

#include "records/dir_entries.h"

namespace vem {
namespace {

constexpr std::uint16_t kBadCluster = 0xFFF7;
constexpr std::uint16_t kFirstReserved = 0xFFF0;

// The FAT's own word on a cluster: a link or a chain end. Free (0), reserved (1, 0xFFF0..0xFFF6)
// and bad (0xFFF7) clusters belong to no file.
bool marked_used(std::uint16_t value) { return value >= kChainEnd || (value >= 2 && value < kFirstReserved); }

bool live_entry(const DirView& dir, std::size_t i) {
  const std::uint8_t first = dir.first(i);
  return first != kEndMark && first != kDeleted && dir.attr(i) != kAttrLfn && (dir.attr(i) & kAttrLabel) == 0;
}

}  // namespace

SharedClusters::SharedClusters(const State& st, DirView dir)
    : shared_(std::min<std::size_t>(kFatEntries, std::size_t{clus_top(st)} + 2), false) {
  // Each cluster's first holder, by the first cluster of its chain; a walk ends at a cluster
  // already told shared or already its own (a loop), so every walk ends. Both tables reach the
  // volume's last cluster only: a small volume does not pay for the largest FAT.
  std::vector<std::uint16_t> holder(shared_.size(), 0);
  for (std::size_t i = 0; i < dir.count() && dir.first(i) != kEndMark; ++i) {
    if (!live_entry(dir, i)) continue;
    const std::uint16_t start = ld16(dir.entry(i) + dir_entry::cluster);
    for (std::uint32_t c = start, steps = 0; in_volume(st, c) && steps < kMaxChainSteps;
         c = fat_entry(st, c), ++steps) {
      if (holder[c] == 0) {
        holder[c] = start;
      } else if (holder[c] == start || shared_[c]) {
        break;
      } else {
        shared_[c] = true;
      }
    }
  }
}

ClusterRuns::ClusterRuns(const State& st, std::uint32_t first, std::uint32_t limit, From from,
                         const SharedClusters* shared)
    : st_(st), current_(first), limit_(limit < 1 ? 1 : limit), at_first_(from == From::first), shared_(shared) {
  if (first < kFatEntries && !at_first_) seen_.set(first);
}

bool ClusterRuns::usable(std::uint32_t c) {
  if (!in_volume(st_, c) || seen_.test(c) ||
      std::uint64_t{st_.vol.Data_start} + std::uint64_t{c - 2 + 1} * st_.vol.Sec_per_clus > kLbaLimit) {
    damage_ = Damage::broken;
  } else if (shared_ && shared_->test(c)) {
    damage_ = Damage::shared;
  } else if (!marked_used(fat_entry(st_, c))) {
    damage_ = Damage::marked;
  } else {
    return true;
  }
  return false;
}

ClusterRuns::Step ClusterRuns::next(Run& run) {
  if (at_first_) {
    at_first_ = false;
    return usable(current_) ? run_from(current_, run) : Step::damaged;
  }
  const std::uint32_t next = fat_entry(st_, current_);
  if (next < 2 || next > kBadCluster) return Step::end;
  if (!usable(next)) return Step::damaged;  // 0xFFF7, a bad cluster, lies outside every volume
  return run_from(next, run);
}

ClusterRuns::Step ClusterRuns::run_from(std::uint32_t c, Run& run) {
  run.first = c;
  run.count = 1;
  seen_.set(c);
  // The run grows while the last cluster links to the physically next one; one that is not
  // usable ends the run, and the next step says why.
  for (std::uint32_t last = c; run.count < limit_; ++last) {
    if (fat_entry(st_, last) != last + 1) break;
    const Damage before = damage_;
    if (!usable(last + 1)) {
      damage_ = before;
      break;
    }
    seen_.set(last + 1);
    ++run.count;
  }
  current_ = run.first + run.count - 1;
  return Step::run;
}

}  // namespace vem
