#include "exchange/whole_dir.h"

#include <algorithm>
#include <cstring>

#include "base/cp1250.h"
#include "exchange/cluster_runs.h"
#include "fat/dir_listing.h"
#include "fat/volume.h"
#include "link/sector_transfers.h"

namespace vem {

std::optional<std::vector<std::uint8_t>> read_whole_dir(State& st, SectorTransfers& sectors) {
  if (!volume_usable(st) || st.dir.In_subdir != 1) return std::nullopt;
  const std::uint32_t spc = st.vol.Sec_per_clus;
  const std::uint64_t most = std::uint64_t{kMaxDirEntries} * kEntry;
  const std::uint32_t first = (st.dir.Clus_list[0] & 0xFFFF) + 2;
  ClusterRuns runs(st, first, kMaxTransferSectors / spc, ClusterRuns::From::first);
  ClusterRuns::Run run;
  ClusterRuns::Step step;
  std::vector<std::uint8_t> bytes;
  std::uint32_t last = first;
  while ((step = runs.next(run)) == ClusterRuns::Step::run) {
    const std::uint64_t run_bytes = std::uint64_t{run.count} * spc * kSector;
    if (bytes.size() + run_bytes > most) return std::nullopt;
    const std::uint32_t lba = cluster_lba(st, run.first);
    if (!read_checked(st, sectors, lba, lba + run.count * spc - 1)) return std::nullopt;
    bytes.insert(bytes.end(), st.Sec_buf.begin(), st.Sec_buf.begin() + static_cast<std::ptrdiff_t>(run_bytes));
    last = run.first + run.count - 1;
  }
  // A file's chain may end in a free link; a directory's may not (its next cluster may be taken
  // by a new file).
  if (step == ClusterRuns::Step::damaged || fat_entry(st, last) < 2) return std::nullopt;
  return bytes;
}

std::vector<DirItem> shown_dir_items(State& st, SectorTransfers& sectors, const std::vector<std::string>& list_texts,
                                     bool whole, bool& complete) {
  complete = st.dir.Dir_cut == 0;
  const bool root = st.dir.In_subdir == 0;
  if (!whole || complete || st.dir.Dir_more == 0) return in_list_order(DirView::of(st), root, list_texts);
  const std::optional<std::vector<std::uint8_t>> bytes = read_whole_dir(st, sectors);
  if (!bytes) return in_list_order(DirView::of(st), root, list_texts);
  complete = true;
  std::vector<DirItem> items =
      listed_entries(DirView(bytes->data(), static_cast<std::uint32_t>(bytes->size() / kEntry)), root);
  // As the list sorts its items, then directories first.
  std::stable_sort(items.begin(), items.end(),
                   [](const DirItem& a, const DirItem& b) { return compare_text_nocase(a.text, b.text) < 0; });
  std::stable_partition(items.begin(), items.end(), [](const DirItem& i) { return lists_a_directory(i.text); });
  return items;
}

}  // namespace vem
