#pragma once
// MD: a subdirectory of the current directory, named by Edit12's text (cut to 64 characters),
// with a long name when the text is not its own upper-case 8.3 alias, one cluster holding "."
// and "..", and the PC's time. The new cluster goes out first, then both FATs, then the
// directory sectors (short entry first): a stop at any write leaves at most a lost cluster.
// The entry is made by EntryMaker (new_entry.h). Reads Dir_buf, Fat_buf, the volume geometry,
// In_subdir and Clus_list; leaves the lookup and name state of its searches and its item in the
// press's outcome.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "fat/new_entry.h"
#include "model/env.h"
#include "model/outcome.h"

namespace vem {

class Allocation;
class Directory;
class HandlerTable;
class Lookup;
class NewNames;
class SectorTransfers;
class Writeback;

// The new directory's first cluster (Sec_per_clus x 512 bytes at `cluster_bytes`): "." (a copy
// of the new entry pointing at `cluster`) and ".." (pointing at `parent`, 0 for the root),
// then zeros.
void build_dir_cluster(std::uint8_t* cluster_bytes, std::size_t size, const std::uint8_t* entry, std::uint16_t cluster,
                       std::uint16_t parent);

// What an MD did: its item (also in the press's outcome), and whether the directory was read
// again after it (not without a volume, nor after a failed write of the new cluster).
struct MadeDir {
  ItemReport item;
  bool listed_again = true;
  explicit operator bool() const { return listed_again; }
};

class MakeDir {
 public:
  MakeDir(Env env, SectorTransfers& sectors, Directory& directory, Lookup& lookup, NewNames& new_names,
          Writeback& writeback, Allocation& allocation);
  void register_handlers(HandlerTable& table);

  // MD of `typed` in the directory shown; its item (the name it is made under, its result) is
  // returned and goes into the press's outcome.
  // Reads: Drive_secs, Vol_mounted, Sec_per_clus, Dir_buf, Dir_count, In_subdir, Clus_list, Dir_cut (a directory read
  // in part takes nothing), Fat_buf, Fs_error. Leaves: Item_name, the new name's state (NewNames::prepare),
  // Fs_error = 1 when the directory has no run of free slots; then the new entries in Dir_buf, the cluster taken in
  // Fat_buf, "." and ".." in Sec_buf, each written; the directory read again, Label21, Txt_buf[0] =
  // 0 (not after a failed write of the new cluster).
  MadeDir make_dir(const std::string& typed);
  // What the window shows after a make_dir that read the directory again: Label21, and
  // "Nazwa zmieniona" in Label1 for a name that changed.
  void show(const ItemReport& item);
  // Reads: Edit12. Leaves: what make_dir and show leave.
  void Button11Click();  // MD, and a double click on Edit12

  // The local time new entries get (tests set a fixed one).
  void set_clock(std::function<std::tm()> clock) { clock_ = std::move(clock); }

  // What the presses left, back to its start (Session::reset); a clock set stays.
  void reset() {
    entries_.reset();
  }

 private:
  // Steps 4 to 10; false when the handler is to stop at once (a failed write of the new cluster).
  bool make(const std::string& name, ItemReport& item);
  // Its item into the outcome; `why` where it says more than the result.
  void finish(ItemReport& item, ItemResult result, Reason why = {});

  Env env_;
  SectorTransfers& sectors_;
  Directory& directory_;
  Lookup& lookup_;
  NewNames& new_names_;
  Writeback& writeback_;
  Allocation& allocation_;
  EntryMaker entries_;
  std::function<std::tm()> clock_;
};

}  // namespace vem
