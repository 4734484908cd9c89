#pragma once
// A new entry in the directory Dir_buf holds, made in the order that keeps the volume whole:
// the alias and the entry's slots (found free, or the directory grown), the short entry, the
// first cluster, then the payload (written by the caller), both FATs, and the directory sectors,
// the first long-name slot's first (a replacement in the old entry's slots: the short entry's).
// A stop at any write leaves the old state or the new one, plus at most lost clusters and
// orphaned long-name pieces; the changes a failed write leaves in Dir_buf are taken back.
// MD and "<" make their entries with it; it asks nothing and shows nothing, its caller does.
//
// Reads: Dir_buf, Dir_count, In_subdir, Clus_list, Dir_cut, Fat_buf, the geometry, Fs_error.
// Leaves: the new name's state (NewNames::prepare), Dos_time, Dos_date, Ent_cluster (the first
// cluster, 0 when none is free); Fs_error = 1 when the directory has no room for long-name
// entries; the new entries in Dir_buf and the cluster in Fat_buf, each written.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/env.h"

namespace vem {

class Allocation;
class DirEdit;
class Lookup;
class NewNames;
class SectorTransfers;
class Writeback;
struct Removal;
struct SlotRun;

// What the entry is to be.
struct NewEntry {
  std::string name;                   // as it is to be listed, settled and safe (Windows-1250)
  std::uint8_t attr = 0;              // 0 for a file, kAttrDir for a directory
  std::uint32_t size = 0;             // the file's size in bytes
  std::tm time{};                     // its local time
  const Removal* replaces = nullptr;  // the entry it takes the place of, gone only once it is written
};

// How the making of an entry ended.
struct EntryResult {
  enum class End {
    made,            // on the volume, long name and all
    partly,          // on the volume, but a later directory sector (the rest of a replaced entry) was not written
    no_alias,        // every 8.3 alias is taken
    no_room,         // no free directory entries for the name
    no_cluster,      // no free cluster
    payload_failed,  // the caller's payload said so; nothing else written
    fat_failed,      // the FAT write failed: the entry is not on the volume
    dir_failed,      // the short entry's sector was not written: the entry is not on the volume
  };
  End end = End::made;
  bool unknown = false;       // fat_failed, dir_failed: the link failed, the recorder may hold the write
  std::uint16_t cluster = 0;  // the first cluster
  std::string alias;          // 'NNNNNNNN.EEE'
  std::int32_t first_slot = -1, short_slot = -1;  // the entry's slots in Dir_buf, once found

  bool on_volume() const { return end == End::made || end == End::partly; }
};

// Writes the new entry's data into its first cluster `first` (and further clusters it takes in
// Fat_buf); `entry` is the short entry being made. False when it failed: it has then set free
// what it took. It may take `first` in Fat_buf itself; otherwise it is taken after it.
using EntryPayload = std::function<bool(std::uint16_t first, const std::uint8_t* entry)>;

class EntryMaker {
 public:
  EntryMaker(Env env, SectorTransfers& sectors, Lookup& lookup, NewNames& new_names, Writeback& writeback,
             Allocation& allocation);

  EntryResult make(const NewEntry& entry, const EntryPayload& payload);
  // An entry owning a chain already on the volume (a new name of a file, 0 for an empty one): no
  // cluster is taken and no data written.
  EntryResult make_for_chain(const NewEntry& entry, std::uint16_t chain);

 private:
  EntryResult make(const NewEntry& entry, const EntryPayload& payload, std::optional<std::uint16_t> chain);
  SlotRun room(const NewEntry& entry, const std::vector<std::uint8_t>& live_marks);
  // Both FATs, then the directory sectors the new entries changed, in the safe order.
  EntryResult::End write_back(const SlotRun& run, const std::string& alias, const std::uint8_t* short_entry,
                              DirEdit& edit, std::int32_t replaced_short, bool& unknown);

  Env env_;
  SectorTransfers& sectors_;
  Lookup& lookup_;
  NewNames& new_names_;
  Writeback& writeback_;
  Allocation& allocation_;
};

}  // namespace vem
