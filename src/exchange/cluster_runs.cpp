#include "exchange/cluster_runs.h"

namespace vem {

ClusterRuns::ClusterRuns(const State& st, std::uint32_t first, std::uint32_t limit)
    : st_(st), current_(first), limit_(limit < 1 ? 1 : limit) {
  if (first < kFatEntries) seen_.set(first);
}

ClusterRuns::Step ClusterRuns::next(Run& run) {
  const std::uint32_t next = fat_entry(st_, current_);
  if (next < 2 || next > 0xFFF7) return Step::end;
  if (!usable(next)) return Step::damaged;  // 0xFFF7, a bad cluster, lies outside every volume
  run.first = next;
  run.count = 1;
  seen_.set(next);
  // The run grows while the last cluster links to the physically next one.
  for (std::uint32_t last = next; run.count < limit_; ++last) {
    if (fat_entry(st_, last) != last + 1 || !usable(last + 1)) break;
    seen_.set(last + 1);
    ++run.count;
  }
  current_ = run.first + run.count - 1;
  return Step::run;
}

}  // namespace vem
