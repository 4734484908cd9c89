#pragma once
// ">" (Button24): the recorder files selected in ListBox1 copied into PC files. Each item is
// found again by its listed name (or is the entry it carries) and its PC file opened; then the chains of a batch of
// files are followed in Fat_buf and their clusters read in ascending order, runs of several files that lie side by side
// in one transfer, each file's bytes written to its own file in Pc_dir + its PC name (or where the save dialog says);
// the name is added to the PC list.
//
// A PC file is written under a temporary name beside its destination ("NAME.XXXXXX.part",
// created new, never through a link) and renamed to its name only when it is complete and on
// the disk; an existing file or link of that name is replaced only when the answer says so, and
// then the link itself, never its target. A file the recorder could not give whole (a damaged or
// short chain, a transfer that failed) is kept as "NAME.incomplete"; one the PC could not take
// (a full disk) is removed. No file under the recording's own name is ever partial. A transfer
// that fails leaves every file it held part of, and every file of the batch that had some of its
// bytes, incomplete; files of the batch of which nothing came are not attempted.
//
// Reads Drive_secs, the geometry, Fat_buf, Dir_buf; leaves the PC list.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/pc_file.h"
#include "exchange/clash.h"
#include "exchange/cluster_runs.h"
#include "exchange/copy_report.h"
#include "exchange/pc_names.h"
#include "fat/dir_search.h"
#include "fat/name_index.h"
#include "model/env.h"
#include "model/outcome.h"

namespace vem {

class PcList;
class SectorTransfers;

class CopyToPc {
 public:
  // A recorder file as the lookup found it, taken before anything else uses the lookup state.
  struct RecFile {
    std::string name;  // as listed, padding blanks removed (Windows-1250)
    bool first_byte_ok;
    bool directory;
    std::uint32_t cluster;
    std::uint32_t size;
    PcName pc;
    std::string pc_file;  // the PC file's name (UTF-8): of the name in full when the item has it
  };

  CopyToPc(Env env, SectorTransfers& sectors, PcList& pc_list);

  // ">" of these recorder list items (as listed) into the PC folder pc_dir ("" for the save
  // dialog), in the order given; each item's record goes into the press's outcome. `clash` says
  // what an existing PC file of the name gets (rename: the first name "<" would derive that no PC
  // file has). ProgressBar2 counts the items' own kB as 100 %.
  // Reads: Drive_secs, Sec_per_clus, Dir_buf, Dir_count, Fat_buf, the geometry, the Clus_count
  // entry of Act_drive, Abort_req (at each pause between files, and between the chunks of a file:
  // what came of it is kept as incomplete). Leaves: report(); Abort_req = 0 at the start; Label12
  // of the last item; Sec_buf (the clusters read last), the new ListBox2 items, ProgressBar2,
  // Label1; Sec_error or Link_error after a failed read.
  void copy_entries(const std::vector<std::string>& items, const std::string& pc_dir, Clash clash = Clash::ask);
  // The same for items that carry their entry: each copies the entry it is. An item whose PC name
  // a file of the same press (or of presses held together, below) took goes under the first free
  // name "<" would derive after No, and says so.
  void copy_entries(const std::vector<DirItem>& items, const std::string& pc_dir, Clash clash = Clash::ask);
  const CopyReport& report() const { return report_; }
  // The bytes of the press under way written to PC files so far: its progress.
  std::uint64_t bytes_written() const { return written_; }
  CopyReport& report() { return report_; }  // a later check of the same press adds to it

  // While held (holds nest), presses leave the wait for the PC's disk to the last release, so
  // that a command of many presses waits once, not once per folder.
  void hold_sync() { ++sync_holds_; }
  // At the last release, one sync per PC file system the held presses wrote to; 0 or its errno.
  int release_sync();

  // What the presses left, back to its start (Session::reset); the front end's holds stay.
  void reset() {
    index_.reset();
    shared_.reset();
    report_ = {};
    written_ = kib_done_ = 0;
    total_kib_ = 0;
    first_record_ = 0;
    claimed_.clear();
  }

 private:
  class ChunkProgress;
  struct Destination {
    std::string path;  // where the file goes
    bool replace;      // an existing file or link of that name may be replaced
  };
  void copy(const std::vector<DirItem>& items, const std::string& pc_dir, Clash clash);
  std::uint32_t kib_of(const std::vector<DirItem>& items);
  // How the bytes went: all of the chain written, or why not.
  enum class Data { whole, short_chain, damaged, pc_failed, transfer_failed, not_read, aborted };
  struct Pending;
  struct Piece;
  // An item of the batch under way: its record, and its open file when it has one.
  struct Slot {
    ItemReport item;
    Pending* file;
  };

  // The items from `first` on, up to a batch of them: each found and its file opened (questions
  // asked in order), then the files' clusters read in ascending order, adjacent runs of several
  // files in one transfer, and each file settled. Returns the index behind the batch; `stopped`
  // when a transfer failed.
  std::size_t copy_batch(const std::vector<DirItem>& items, std::size_t first, const std::string& pc_dir,
                         bool& stopped);
  // The item found and its destination opened; its slot says what became of it.
  Slot open_item(const DirItem& listed, const std::string& pc_dir, std::vector<std::unique_ptr<Pending>>& files);
  // The runs of a file's chain that hold its bytes; its Data says where the chain ended.
  void plan(Pending& p, std::vector<Piece>& pieces) const;
  // How the reading of a batch ended.
  enum class End { done, failed, aborted };
  // Reads the pieces, sorted, in transfers of adjacent clusters, with a pause for ABORT behind
  // each transfer that completes a file.
  End read_pieces(std::vector<Piece>& pieces);
  std::size_t take_transfer(std::vector<Piece>& pieces, std::size_t i) const;
  std::uint32_t lba_of(const Piece& piece) const;
  // Writes what the transfer brought of the piece; true when its file is now whole.
  bool deliver(const Piece& piece, std::uint64_t from, std::uint64_t valid_bytes);
  void finish(Pending& p, End end, ItemReport& item);
  // The destination chosen and its temporary file opened as `out`; nullopt when nothing was
  // opened, with the item's result and why.
  std::optional<Destination> open_destination(const RecFile& f, const std::string& pc_dir, bool own_entry,
                                              PcFile& out, ItemReport& item);
  // A PC name no destination of the press has taken, "<"'s derived names tried in turn; nullopt
  // when all are taken.
  std::optional<std::string> untaken_name(const RecFile& f, const std::string& pc_dir) const;
  struct Written {
    Data data;
    ClusterRuns::Damage damage;
    std::uint32_t bytes;  // of the file's own, written
    int err;              // errno of the failed PC write
  };
  void settle(const RecFile& f, const Destination& dest, const std::string& temp, Written w, ItemReport& item);
  void keep_incomplete(const Destination& dest, const std::string& temp, ItemReport& item);
  // The items from `first` on.
  void not_attempted(const std::vector<DirItem>& items, std::size_t first, const Reason& why);
  void record(ItemReport item);
  void show_progress(std::uint64_t kib_done);
  void note(Reason text);
  Reason transfer_failure() const;

  Env env_;
  SectorTransfers& sectors_;
  std::optional<NameIndex> index_;        // the directory's names, for the press under way
  std::optional<SharedClusters> shared_;  // the directory's cross-linked clusters, for the press under way
  PcList& pc_list_;
  CopyReport report_;
  std::uint64_t written_ = 0;  // bytes written in this press
  std::uint64_t kib_done_ = 0;
  std::uint32_t total_kib_ = 0;   // the press's size: ProgressBar2's 100 %
  std::size_t first_record_ = 0;  // the press's first item among the outcome's
  int sync_holds_ = 0;
  std::vector<std::string> owed_syncs_;  // PC folders written while held
  std::set<std::string> claimed_;        // destinations chosen by the press (or the presses held)
  Clash clash_ = Clash::ask;             // of the press under way
};

}  // namespace vem
