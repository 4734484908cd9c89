#pragma once
// MD: a subdirectory of the current directory, named by Edit12's text (cut to 64 characters),
// with a long name when the text is not its own upper-case 8.3 alias, one cluster holding "."
// and "..", and the PC's time. The new cluster goes out first, then both FATs, then the
// directory sectors (short entry first): a stop at any write leaves at most a lost cluster.
// Reads Edit12, Dir_buf, Fat_buf, the volume geometry, In_subdir and Clus_list; leaves the
// lookup and name state of its searches, Ent_cluster (the cluster taken), Dos_time, Dos_date,
// and its result in result() and the press's outcome.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "fat/new_entry.h"
#include "model/env.h"

namespace vem {

class Allocation;
class Directory;
class HandlerTable;
class Lookup;
class NewNames;
class SectorTransfers;
class Writeback;

// What one press of MD did.
enum class MakeDirResult {
  made,        // the directory is on the volume
  exists,      // the name (shown or short) is taken: nothing made
  no_volume,   // no drive identified, or no volume mounted
  latched,     // the volume ran out of room earlier (Fs_error): nothing is made until it is read again
  not_ready,   // the drive reported not ready earlier (Sec_error): nothing is made until it is read again
  no_alias,    // every 8.3 alias is taken
  no_room,     // no free directory entries for the name
  no_cluster,  // no free cluster
  failed,      // a write failed; the directory is not on the volume
  unknown,     // the link failed while its entry was written: whether it is there cannot be known
};

// The new directory's first cluster (Sec_per_clus x 512 bytes at `cluster_bytes`): "." (a copy
// of the new entry pointing at `cluster`) and ".." (pointing at `parent`, 0 for the root),
// then zeros.
void build_dir_cluster(std::uint8_t* cluster_bytes, std::size_t size, const std::uint8_t* entry, std::uint16_t cluster,
                       std::uint16_t parent);

class MakeDir {
 public:
  MakeDir(Env env, SectorTransfers& sectors, Directory& directory, Lookup& lookup, NewNames& new_names,
          Writeback& writeback, Allocation& allocation);
  void register_handlers(HandlerTable& table);

  // Reads: Edit12, Drive_secs, Vol_mounted, Sec_per_clus, Dir_buf, Dir_count, In_subdir, Clus_list,
  // Fat_buf, Fs_error. Leaves: Item_name, Exist_idx, the new name's state (NewNames::prepare),
  // Dos_time, Dos_date, Ent_cluster (the new cluster, 0 when none is free); Fs_error = 1 when the
  // directory has no run of free slots; then the new entries in Dir_buf, the cluster taken in
  // Fat_buf, "." and ".." in Sec_buf, each written; the directory read again, Label21, Txt_buf[0] =
  // 0 (not after a failed write of the new cluster).
  void Button11Click();  // MD, and a double click on Edit12
  MakeDirResult result() const { return result_; }

  // The local time new entries get (tests set a fixed one).
  void set_clock(std::function<std::tm()> clock) { clock_ = std::move(clock); }

 private:
  // Steps 4 to 10; false when the handler is to stop at once (a failed write of the new cluster).
  bool make(const std::string& name);
  void finish(MakeDirResult result);

  Env env_;
  SectorTransfers& sectors_;
  Directory& directory_;
  Lookup& lookup_;
  NewNames& new_names_;
  Writeback& writeback_;
  Allocation& allocation_;
  EntryMaker entries_;
  std::function<std::tm()> clock_;
  MakeDirResult result_ = MakeDirResult::no_volume;
};

}  // namespace vem
