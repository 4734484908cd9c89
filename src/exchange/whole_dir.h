#pragma once
// A subdirectory longer than Dir_buf holds, read whole for the command line: up to the 65,536
// entries of FAT16, beside Dir_buf, which keeps the window's size (the window lists such a
// directory in part, and says so). Its chain is walked as a file's (ClusterRuns), adjacent
// clusters in one request; a link out of the volume, round a loop or to a free cluster leaves the
// directory read in part.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fat/dir_search.h"
#include "model/state.h"

namespace vem {

class SectorTransfers;

constexpr std::uint32_t kMaxDirEntries = 65536;

// The entries of the subdirectory shown (Clus_list[0]), all of them; nullopt when its chain is
// damaged, longer than FAT16 allows, or a read failed.
// Reads: Clus_list[0], Fat_buf, the geometry. Leaves: Sec_buf, First_sec/Last_sec; after a
// failed read Sec_error or Link_error.
std::optional<std::vector<std::uint8_t>> read_whole_dir(State& st, SectorTransfers& sectors);

// The items of the directory shown, in the list's order, each with its entry: those of Dir_buf,
// or, when `whole` is asked and the directory goes on past Dir_buf (Dir_more), all of it read
// whole, sorted as the list sorts its items. `complete` is false when part of the directory
// stays unlisted.
// Reads: ListBox1's texts (list_texts), Dir_buf, Dir_count, In_subdir, Dir_cut, Dir_more, and what
// read_whole_dir reads. Leaves what read_whole_dir leaves.
std::vector<DirItem> shown_dir_items(State& st, SectorTransfers& sectors, const std::vector<std::string>& list_texts,
                                     bool whole, bool& complete);

}  // namespace vem
