#pragma once
// "<" (Button25, through the tree copy): PC files written into the directory the recorder list
// shows. Each gets a name (asking before an existing entry is replaced, or deriving a new one),
// its long-name entries and short entry, clusters taken one by one from Fat_buf, and its data
// through the batched sector write, the files one after another in the same chunks. Both FATs and
// the changed directory sectors go out once for the group (EntryMaker's commit): at the end, and
// after a file once 4 MiB or 4 s have passed since the last commit. At the end the recorder list
// is read again (the button's adapter then shows the free space).
//
// Write order: data, then both FATs, then the directory sectors in ascending order. A file that
// replaces another goes on its own, the group committed before it: written whole into free
// clusters before the old entry goes, the old chain set free after the directory switch. A stop
// at any request leaves the files of the last commit listed and whole, the rest unlisted (named
// in the items' records), plus at most lost clusters.
//
// Reads Dir_buf, Fat_buf and the volume geometry; leaves Label13, the name state of its searches,
// Fs_error (set when the volume or the directory ran out of room), ProgressBar2, the per-item records of items() and
// report(), and the press's outcome.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exchange/clash.h"
#include "exchange/copy_report.h"
#include "fat/name_index.h"
#include "fat/new_entry.h"
#include "model/env.h"
#include "model/outcome.h"

namespace vem {

class Allocation;
class Deletion;
class Directory;
class Lookup;
class NewNames;
class SectorTransfers;
class Writeback;

class CopyToRecorder {
 public:
  CopyToRecorder(Env env, SectorTransfers& sectors, Directory& directory, Lookup& lookup, NewNames& new_names,
                 Deletion& deletion, Writeback& writeback, Allocation& allocation);

  // "<" of these PC files (real paths) into the directory shown, each item's record into the
  // press's outcome, in the order given. ProgressBar2 counts total_bytes as 100 % (the window's
  // button: Pc_sel_bytes), or the files' own size. True when the directory was read again at the
  // end (no transfer failed). `clash` says what a name the directory holds already gets.
  // Reads: Drive_secs, Vol_mounted, Sec_per_clus, Dir_buf, Dir_count, In_subdir, Clus_list, Dir_cut (a directory read
  // in part takes nothing), Fat_buf, the geometry, Abort_req (at each pause between files, and between the clusters of
  // a file: it is then left out unlisted). Leaves: report(); Abort_req and Fs_error = 0 at the start, Fs_error = 1 when
  // the volume or a directory ran out of room; Label13 of the last item; In_file closed; for each file copied its
  // entries in Dir_buf, its chain in Fat_buf, the directory sectors and both FATs written (for a file not listed
  // neither); the new name's state of the last file; the batch of Write_n_sec_B
  // (emptied at a commit, and of a file given up);
  // Sec_buf; ProgressBar2, Label1. Unless a transfer failed (Sec_error or Link_error): the directory
  // read again.
  bool put_files(const std::vector<std::string>& paths, Clash clash = Clash::ask,
                 std::optional<std::uint64_t> total_bytes = std::nullopt);
  const CopyReport& report() const { return report_; }
  // The data bytes of the press under way written so far: its progress.
  std::uint64_t bytes_written() const { return written_; }
  CopyReport& report() { return report_; }  // a later check of the same press adds to it
  // A front end that presses "<" once per PC folder for one command makes one run of its
  // presses: no file written by an earlier press of the run is replaced by a later one.
  void join_presses(bool join) { join_presses_ = join; }
  // Empty files get first cluster 0, as FAT itself makes them, in one directory write (the
  // folder); "<" gives every new file a cluster.
  void empty_files_without_cluster(bool on) { empty_without_cluster_ = on; }

  // What the presses left, back to its start (Session::reset); the front end's settings stay.
  void reset() {
    index_.reset();
    entries_.reset();
    report_ = {};
    written_ = finished_ = total_bytes_ = 0;
    items_.clear();
    run_names_.clear();
    group_.clear();
    since_commit_ = {};
  }

 private:
  enum class Go { on, end_after_item, stop };
  bool put(const std::vector<std::string>& paths);
  // put_files, with ProgressBar2's 100 % given.
  bool put_counted(const std::vector<std::string>& paths, std::uint64_t total_bytes, Clash clash);
  // What the taken name gets: the press's choice, or the window's answer to its question.
  Clash clash_for(const std::string& name);
  enum class DataEnd { done, pc_read_failed, volume_full, write_failed, aborted };

  // The name settled for an item, and the entry it replaces (index -1: none).
  struct Settled {
    std::string name;
    std::int32_t replaces = -1;
    bool renamed = false;
  };

  Go copy_item(const std::string& path, ItemReport& out);
  // The name the new entry gets, after the overwrite questions; nullopt when the item is left
  // out (the copy goes on).
  std::optional<Settled> settle_name(const std::string& item, const std::string& name, ItemReport& out);
  // The entry the name meets among the shown and the short names; -1 when it is free.
  std::int32_t existing(const std::string& item, const std::string& name);
  bool written_this_run(const std::string& name) const;
  // `hold`: the last cluster stays in the batch for the next file of the group.
  DataEnd write_data(std::uint32_t first_cluster, std::uint32_t size, const std::string& name, bool hold);
  bool write_piece(std::uint32_t cluster, std::uint32_t sectors, bool final);
  void release(std::uint32_t first_cluster);
  void free_chain(std::uint32_t first_cluster);

  // A file of the group whose data is out and whose entry waits for the commit.
  struct Waiting {
    std::size_t item;  // in items_
    std::string path, name;
    std::uint32_t size;
    std::uint16_t cluster;
    std::int32_t first_slot, short_slot;
  };
  void listed(const Waiting& file);
  void not_listed(const Waiting& file, bool unknown, Why why);
  // A bound of the group has passed since the last commit.
  bool commit_due() const;
  // The group's FAT and directory writes; false when they failed (the copy stops).
  bool commit_group();
  // After a failed transfer: the group's files stay unlisted, their clusters free (the group's
  // close then takes their entries back out of Dir_buf).
  void abandon_group();
  // The item is not copied, for `why`; a note names it when `named` is not empty.
  void fail_item(ItemReport& out, Why why, const std::string& named = {});
  void keep_dir_sectors(std::int32_t first_slot, std::int32_t last_slot, CopiedFile& file);
  // The item is on the volume, with damage left behind that `why` names.
  void damaged(ItemReport& out, Why why, const std::string& named);
  void show_progress(std::uint64_t done);
  void note(Reason text);

  Env env_;
  SectorTransfers& sectors_;
  Directory& directory_;
  std::optional<NameIndex> index_;  // the directory's names, for the press under way
  NewNames& new_names_;
  Deletion& deletion_;
  Writeback& writeback_;
  Allocation& allocation_;
  EntryMaker entries_;
  CopyReport report_;
  std::uint64_t written_ = 0;           // data bytes of this press
  std::uint64_t finished_ = 0;          // sizes of the files finished
  std::vector<ItemReport> items_;       // the selected items of the press under way, in list order
  std::vector<std::string> run_names_;  // names written in this run
  bool join_presses_ = false;
  bool empty_without_cluster_ = false;
  Clash clash_ = Clash::ask;       // of the press under way
  std::uint64_t total_bytes_ = 0;  // the press's size: ProgressBar2's 100 %
  std::vector<Waiting> group_;     // since the last commit, in the order made
  struct {
    std::uint64_t bytes;
    std::chrono::steady_clock::time_point start;
  } since_commit_{};
};

}  // namespace vem
