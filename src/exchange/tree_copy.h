#pragma once
// Whole directory trees both ways, made of the operations a person uses by hand: entering a
// directory item (Navigation::enter), ".." to lead back, ">" of the files of the directory shown
// into Pc_dir (CopyToPc::copy_entries), MD of a name (MakeDir::make_dir), "<" of the files of one
// PC folder (CopyToRecorder::put_files).
//
// ">" on a selection that holds directory items asks once, naming the number of files and their
// size, then copies each directory into a PC folder of its name with everything under it; ABORT
// stops it between files. Either copy may be followed by reading its files back (verify).
//
// The walk keeps its own path: the list's display names (Cur_dir, Cur_path) hold one name and
// remember one level up, so it never relies on them; after each ".." it checks by the first
// cluster that it is back where it came from. It goes at most kMaxTreeDepth levels down, and a
// directory met before (a loop in a damaged volume) is not entered again.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exchange/clash.h"
#include "exchange/copy_report.h"
#include "exchange/read_back.h"
#include "fat/dir_search.h"
#include "model/env.h"
#include "model/outcome.h"

namespace vem {

class CopyToPc;
class CopyToRecorder;
class Lookup;
class MakeDir;
class Navigation;
class SectorTransfers;

constexpr int kMaxTreeDepth = 64;

// What one copy of trees (or one press of ">" or "<") did, over all its directories.
struct TreeReport {
  int dirs_made = 0;  // recorder directories made by MD, PC folders made
  int copied = 0, skipped = 0, failed = 0, verified = 0;
  int empty = 0;                   // empty recorder files, for which ">" makes no PC file
  std::uint64_t bytes = 0;         // bytes of the files copied
  bool stopped = false;            // a transfer failed, ABORT, or the way back was lost
  std::vector<Reason> notes;       // each failure and remark, at its path in the tree
  // put -r: the record of each PC file met, its path from the folder given as `item` ("Inne/A.TXT"),
  // those of folders not made or never reached among them. Each one not copied is also a note.
  std::vector<ItemReport> items;
};

// What a copy of trees is told beforehand: what a taken name gets, and whether the size of the
// trees is confirmed already (else the window asks "N zbiorów, K kB - KOPIOWAĆ ?").
struct TreeChoices {
  Clash clash = Clash::ask;
  bool size_confirmed = false;
};

class TreeCopy {
 public:
  TreeCopy(Env env, SectorTransfers& sectors, Lookup& lookup, Navigation& navigation, MakeDir& make_dir,
           CopyToPc& to_pc, CopyToRecorder& to_rec);
  // ">" of these recorder list items (as listed) into the PC folder pc_dir (ending in "/"): files
  // as the plain ">" copies them, directories as trees (the window's button: app/exchange_buttons.h).
  void get_entries(const std::vector<std::string>& texts, const std::string& pc_dir, TreeChoices choices = {});
  // The same for items that carry their entry: each is the entry it names, and so is every entry
  // of the trees under them.
  void get_entries(const std::vector<DirItem>& items, const std::string& pc_dir, TreeChoices choices = {});
  // "<" of these PC files into the directory shown, with the read-back when verify is on;
  // ProgressBar2 counts total_bytes as 100 % when given. True when the directory was read again.
  bool put_files(const std::vector<std::string>& paths, Clash clash = Clash::ask,
                 std::optional<std::uint64_t> total_bytes = std::nullopt);
  // Each PC folder, with its files and subfolders (symbolic links not followed), into the
  // recorder directory shown: made with MD when missing, entered when it exists.
  void put_trees(const std::vector<std::string>& pc_folders, Clash clash = Clash::ask);

  void set_verify(bool on) { verify_ = on; }
  // Directories longer than Dir_buf holds are read whole and copied whole (the command line's
  // way); otherwise such a directory is copied as far as it is listed, and said to be cut.
  void set_whole_dirs(bool on) { whole_dirs_ = on; }
  const TreeReport& report() const { return report_; }
  // Bytes copied so far and to copy in all, while a copy runs (a bar over the whole tree).
  std::uint64_t bytes_done() const;
  std::uint64_t bytes_total() const { return total_; }

  // What the presses left, back to its start (Session::reset); verify and whole_dirs stay.
  void reset() {
    report_ = {};
    seen_.clear();
    total_ = done_ = press_bytes_ = 0;
    pressing_ = Pressing::none;
    lost_ = false;
  }

 private:
  struct RecDir;
  struct Item {
    DirItem at;        // the entry, with its slot when the item carries it
    std::string name;  // as listed (Windows-1250)
    bool directory;
    std::uint32_t cluster, size;
  };

  void start();
  // The entries of these items (found by their text when they carry none), ".." and the label
  // left out.
  std::vector<Item> listed(const std::vector<DirItem>& items);
  // The items of the directory shown, in the list's order, each with its entry (all of a long
  // one when whole_dirs_); `complete` false when some stay unlisted.
  std::vector<DirItem> shown_items(bool& complete);
  void reselect(const std::vector<Item>& chosen);
  std::uint32_t shown_cluster() const;
  bool enter(const std::string& name, std::uint32_t cluster, const DirItem& at = DirItem{});
  bool leave(std::uint32_t parent);
  static RecDir dir_of(const Item& item, const std::string& where);
  void plan(RecDir& d, int depth);
  void copy_files(const std::vector<DirItem>& files, std::uint64_t bytes, const std::string& where,
                  const std::string& pc_dir);
  void get_dir(const RecDir& d, const std::string& pc_parent);
  void put_dir(const std::string& pc_path, const std::string& where, int depth);
  void put_folder_files(const std::vector<std::string>& files, std::uint64_t bytes, const std::string& where);
  // The files of a PC folder the walk does not copy, with those of its subfolders: each one recorded
  // and named; `counted` adds them to the failures (or skipped), where no failure of the folder
  // already stands for them.
  void left_behind(const std::string& pc_path, const std::string& where, int depth, ItemResult result,
                   Why why, bool counted);
  void tell_file(ItemReport item, const std::string& where, bool counted);
  void fold(CopyReport& r, bool to_pc, const std::string& where);
  void fail(const std::string& where, Reason why);
  bool go_on();
  bool read_failed();

  Env env_;
  SectorTransfers& sectors_;
  Lookup& lookup_;
  Navigation& navigation_;
  MakeDir& make_dir_;
  CopyToPc& to_pc_;
  CopyToRecorder& to_rec_;
  ReadBack read_back_;
  bool verify_ = false;
  bool whole_dirs_ = false;
  TreeReport report_;
  std::vector<std::uint32_t> seen_;  // first clusters of the directories walked
  std::uint64_t total_ = 0, done_ = 0, press_bytes_ = 0;
  enum class Pressing { none, to_pc, to_rec } pressing_ = Pressing::none;  // the copy under way
  bool lost_ = false;  // the list shows a directory the walk cannot place
  Clash clash_ = Clash::ask;  // of the copy under way
};

}  // namespace vem
