#include "exchange/cluster_runs.h"

namespace vem {

ClusterRuns::ClusterRuns(const State& st, std::uint32_t first, std::uint32_t limit, From from)
    : st_(st), current_(first), limit_(limit < 1 ? 1 : limit), at_first_(from == From::first) {
  if (first < kFatEntries && !at_first_) seen_.set(first);
}

ClusterRuns::Step ClusterRuns::next(Run& run) {
  if (at_first_) {
    at_first_ = false;
    return usable(current_) ? run_from(current_, run) : Step::damaged;
  }
  const std::uint32_t next = fat_entry(st_, current_);
  if (next < 2 || next > 0xFFF7) return Step::end;
  if (!usable(next)) return Step::damaged;  // 0xFFF7, a bad cluster, lies outside every volume
  return run_from(next, run);
}

ClusterRuns::Step ClusterRuns::run_from(std::uint32_t c, Run& run) {
  run.first = c;
  run.count = 1;
  seen_.set(c);
  // The run grows while the last cluster links to the physically next one.
  for (std::uint32_t last = c; run.count < limit_; ++last) {
    if (fat_entry(st_, last) != last + 1 || !usable(last + 1)) break;
    seen_.set(last + 1);
    ++run.count;
  }
  current_ = run.first + run.count - 1;
  return Step::run;
}

}  // namespace vem
