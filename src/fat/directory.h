#pragma once
// Reading one directory of the mounted volume into Dir_buf and listing it in the recorder list
// (ListBox1), directories first. The items are those of list_directory (fat/dir_listing.h).

#include <cstdint>
#include <string>
#include <vector>

#include "fat/dir_listing.h"
#include "model/env.h"
#include "model/reason.h"

namespace vem {

class Names;
class SectorTransfers;

class Directory {
 public:
  Directory(Env env, SectorTransfers& sectors, Names& names);

  // Each returns true when Dir_buf and the list now hold the directory asked for; false (the
  // list and Dir_buf as they were) when the read failed or there is no volume. None of them sets
  // In_subdir: the caller does.
  // Reads: Sec_per_clus (a usable volume), Root_start, Root_secs, the root entry count of Boot_sec,
  // Act_drive. Leaves: Dir_buf (the root, at most 256 sectors), Dir_count, Dir_cut = 0, what
  // list_pass leaves; Sec_buf, First_sec/Last_sec; after a failed read Sec_error or Link_error,
  // with Error_1's message.
  bool Read_root_DIR();
  // The subdirectory whose first cluster has index `cluster_index` (cluster number - 2): its
  // chain, as far as Dir_buf holds it, goes into Dir_buf and Clus_list.
  // Reads: Sec_per_clus, Data_start, Fat_buf, the Clus_count entry of Act_drive, Up_of,
  // Up_cluster. Leaves: Dir_buf
  // (the clusters read), Clus_list (their indexes, 0xFFFF behind), Dir_count (16 per sector read),
  // Dir_cut = 1 when the chain was cut short or the directory is unsound (why in Label1), and
  // Dir_more = 1 when it was cut for its length alone (what Dir_buf holds of it is sound): a link
  // to a free, looped or outside cluster, a "." that is not itself, a ".." missing or, for the
  // directory Up_of names, other than Up_cluster; what list_pass leaves. A first cluster off the
  // volume leaves "Bledny klaster katalogu !" in Label1 and the rest as it was.
  bool Read_dot_DIR(std::uint16_t cluster_index);
  // The directory shown, read again (after a change).
  // Reads: In_subdir, Clus_list[0]. Leaves what the read it makes leaves.
  bool Reread_dir();

  // The listing pass over the Dir_count entries of Dir_buf, directories first. The root rule
  // (root) passes over end marks; the subdirectory rule stops at the first one and leaves out
  // the "." entry.
  // Reads: Dir_buf, Dir_count. Leaves: ListBox1's items; Dir_entry, Ent_first and Ent_attr of the
  // last entry examined; in the long-name slots of Entry_block the last entry met for each piece,
  // Lfn_seen, Lfn_parts and Lfn_filled as the pass ended.
  void list_pass(bool root);
  // What the last listing's items do not show, one text each (Windows-1250).
  const std::vector<std::string>& notes() const { return notes_; }
  // Why the last Read_dot_DIR cut the directory short (Dir_cut); none when it read it whole.
  const Reason& cut_reason() const { return cut_; }
  // Why the last read returned false; none after one that brought its directory in.
  const Reason& failure() const { return failure_; }

  // What the presses left, back to its start (Session::reset).
  void reset() {
    notes_.clear();
    cut_ = failure_ = {};
  }

 private:
  bool read_cluster(std::uint32_t cluster, std::size_t offset);
  Why unsound_start(std::uint32_t cluster_index) const;
  void publish(const DirListing& listing);
  void directories_first();

  Env env_;
  SectorTransfers& sectors_;
  Names& names_;
  std::vector<std::string> notes_;
  Reason cut_;
  Reason failure_;
};

}  // namespace vem
