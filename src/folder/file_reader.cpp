/*
 * Serves reads of one file from a window in memory: the first read maps the cluster chain into
 * runs, and fill() loads the window from the card when the wanted byte lies outside it. holds()
 * tests the same bounds without touching the card, so it tells whether read() would need it.
 */
#include "folder/file_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "exchange/cluster_runs.h"
#include "fat/volume.h"

namespace vem {

FileReader::FileReader(CardReader& reader, const Node& file) : reader_(reader), file_(file) {}

void FileReader::map_chain() {
  mapped_ = true;
  const State& st = reader_.state();
  const std::uint32_t spc = st.vol.Sec_per_clus;
  // mapped_ is already set, so this is not tried again: reach_ stays 0, and reading a file that
  // has a size ends in -EIO.
  if (file_.size == 0 || spc == 0) return;
  std::uint32_t sectors = 0;
  auto add = [&](std::uint32_t cluster, std::uint32_t count) {
    // With 4 sectors to a cluster, adjacent clusters 5 and 6 and then 9 give two runs: 8 sectors
    // from file sector 0, 4 from file sector 8.
    const std::uint32_t lba = cluster_lba(st, cluster);
    if (!runs_.empty() && runs_.back().lba + runs_.back().sectors == lba) {
      runs_.back().sectors += count * spc;
    } else {
      runs_.push_back({sectors, lba, count * spc});
    }
    sectors += count * spc;
  };
  const std::uint64_t wanted = (std::uint64_t{file_.size} + kSector - 1) / kSector;
  if (in_volume(st, file_.cluster)) {
    add(file_.cluster, 1);
    ClusterRuns runs(st, file_.cluster, kFatEntries);
    ClusterRuns::Run run;
    while (sectors < wanted && runs.next(run) == ClusterRuns::Step::run) add(run.first, run.count);
  }
  reach_ = std::min<std::uint64_t>(file_.size, std::uint64_t{sectors} * kSector);
  if (reach_ < file_.size)
    reader_.log().line(Reason(Why::file_chain_short, {number(file_.cluster), number(reach_), number(file_.size)}));
}

int FileReader::fill(std::uint32_t sector, std::uint32_t wanted) {
  const bool follows = !window_.empty() && std::uint64_t{sector} * kSector == window_at_ + window_.size();
  const std::uint32_t before = static_cast<std::uint32_t>(window_.size() / kSector);
  // Doubled in whole chunks as reads follow on: 8 sectors, then 1 chunk, 2, 4, 8, 10.
  const std::uint32_t chunks = std::clamp<std::uint32_t>(2 * before / kChunkSectors, 1, kWindowSectors / kChunkSectors);
  const std::uint32_t ahead = follows ? chunks * kChunkSectors : std::max(kFirstReadSectors, wanted);
  // The search finds a run because read() lets through only offsets below reach_, which the runs
  // cover.
  const auto run =
      std::find_if(runs_.begin(), runs_.end(), [sector](const Run& r) { return sector < r.first_sector + r.sectors; });
  const std::uint32_t in_run = sector - run->first_sector;
  const std::uint32_t to_end = static_cast<std::uint32_t>((reach_ + kSector - 1) / kSector) - sector;
  // One request stays inside one run, so it may bring less than `wanted`; the loop in read() asks
  // for the rest.
  const std::uint32_t count = std::min({kWindowSectors, ahead, run->sectors - in_run, to_end});
  window_.resize(std::size_t{count} * kSector);
  if (const int r = reader_.read(run->lba + in_run, count, window_.data()); r != 0) {
    // The old bytes may be overwritten by now: an empty window keeps them from being served, and
    // the next fill starts small again.
    window_.clear();
    return r;
  }
  window_at_ = std::uint64_t{sector} * kSector;
  return 0;
}

bool FileReader::holds(std::uint64_t offset, std::size_t size) const {
  if (!mapped_) return false;
  if (offset >= file_.size) return true;
  const std::uint64_t end = std::min<std::uint64_t>(offset + size, file_.size);
  return end <= reach_ && offset >= window_at_ && end <= window_at_ + window_.size();
}

long FileReader::read(std::uint64_t offset, std::size_t size, char* out) {
  if (!mapped_) map_chain();
  if (offset >= file_.size) return 0;
  size = static_cast<std::size_t>(std::min<std::uint64_t>(size, file_.size - offset));
  // A short count would be taken for the end of the file, and the rest of the page as zeros.
  if (offset + size > reach_) return -EIO;
  // A read that runs past the window takes its tail first; the next byte is then the window's end,
  // so fill() sees a read that follows on.
  for (std::size_t done = 0; done < size;) {
    const std::uint64_t at = offset + done;
    if (at < window_at_ || at >= window_at_ + window_.size()) {
      const std::uint32_t first = static_cast<std::uint32_t>(at / kSector);
      const std::uint32_t last = static_cast<std::uint32_t>((offset + size - 1) / kSector);
      if (const int r = fill(first, last - first + 1); r != 0) return r;
    }
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(size - done, window_at_ + window_.size() - at));
    std::memcpy(out + done, window_.data() + (at - window_at_), n);
    done += n;
  }
  return static_cast<long>(size);
}

}  // namespace vem
