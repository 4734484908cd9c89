#pragma once
// A new entry in the directory Dir_buf holds, made in the order that keeps the volume whole:
// the alias and the entry's slots (found free, or the directory grown), the short entry, the
// first cluster, then the payload (written by the caller), both FATs, and the directory sectors,
// the first long-name slot's first (a replacement in the old entry's slots: the short entry's).
// A stop at any write leaves the old state or the new one, plus at most lost clusters and
// orphaned long-name pieces; the changes a failed write leaves in Dir_buf are taken back.
// MD and "<" make their entries with it; it asks nothing and shows nothing, its caller does.
//
// In a group (open_group), new entries are made in Dir_buf and Fat_buf at once, so that the
// names, slots and clusters of the group settle against one another, but the writes wait for
// commit(): the data still held, FAT 1, FAT 2, then every changed directory sector in ascending
// order. A stop leaves the entries of the last commit listed and the rest as lost clusters.
//
// Reads: Dir_buf, Dir_count, In_subdir, Clus_list, Dir_cut, Fat_buf, the geometry, Fs_error.
// Leaves: the new name's state (NewNames::prepare); Fs_error = 1 when the directory has no room
// for long-name entries; the new entries in Dir_buf and the cluster in Fat_buf, each written (in a group: at
// the next commit).

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fat/dir_edit.h"
#include "fat/dir_growth.h"
#include "link/sector_result.h"
#include "model/env.h"

namespace vem {

class Allocation;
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
  // Bytes 13..17, the creation stamp (hundredths, packed time, packed date): zero but for a
  // rename's new entry, which the time of the rename tells from the old one a stop may leave.
  std::array<std::uint8_t, 5> made{};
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
    dir_failed,      // the short entry's sector (in a group: the cleared cluster of a growth) was not written
  };
  End end = End::made;
  bool unknown = false;       // fat_failed, dir_failed: the link failed, the recorder may hold the write
  std::uint16_t cluster = 0;  // the first cluster
  std::string alias;          // 'NNNNNNNN.EEE'
  std::int32_t first_slot = -1, short_slot = -1;  // the entry's slots in Dir_buf, once found
  bool pending = false;                           // made in a group: on the volume once the group's next commit is
  bool commit_first = false;  // no_room in a group: the directory grows only once the group is committed

  bool on_volume() const { return !pending && (end == End::made || end == End::partly); }
};

// How a group's commit ended for each entry made since the commit before, in the order made.
struct GroupCommit {
  struct Entry {
    bool listed = false;   // its short entry's sector is on the volume
    bool unknown = false;  // not known to be: the link failed on the request that carried it
  };
  std::vector<Entry> entries;
  SectorResult result;  // the first write that failed; done when everything went out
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

  // The group: entries made from now on wait for commit(). An entry that replaces another is
  // written at once, as outside a group: commit the group before making one.
  void open_group();
  // Writes what the group's entries since the last commit need. Entries whose short entry's
  // sector did not go out are taken back out of Dir_buf; their chains stay in Fat_buf for the
  // caller, which knows whether anything else holds them.
  GroupCommit commit();
  // Ends the group without writing: the entries not committed are taken back out of Dir_buf.
  void close_group();
  bool group_pending() const;  // entries or growths wait for a commit

  // No group open, as at the start (Session::reset).
  void reset() { group_.reset(); }

 private:
  EntryResult make(const NewEntry& entry, const EntryPayload& payload, std::optional<std::uint16_t> chain);
  std::optional<SlotRun> room(const NewEntry& entry, bool in_old_slots);
  // Room in a group: a subdirectory grows in memory, its cleared cluster going out with the
  // group's data, before the commit's FAT links it; nullopt when that write failed.
  std::optional<SlotRun> room_in_group();
  // The group's growths taken back in memory: their cleared clusters are not known written.
  void undo_growths();
  // Both FATs for a commit, each growth's link after the chain end it links to.
  SectorResult write_fat();
  // Both FATs, then the directory sectors the new entries changed, in the safe order.
  EntryResult::End write_back(const SlotRun& run, const std::string& alias, const std::uint8_t* short_entry,
                              DirEdit& edit, std::int32_t replaced_short, bool& unknown);

  // The new entries in their slots of Dir_buf.
  void place(const SlotRun& run, const std::string& alias, const std::uint8_t* short_entry, DirEdit& edit);

  // The open group: the changes of its entries to Dir_buf since the last commit, and the entries.
  struct Group {
    explicit Group(State& st) : edit(st) {}
    DirEdit edit;
    std::vector<std::int32_t> short_slots;  // of its entries, in the order made
    std::vector<Growth> growths;            // of the directory, not yet linked on the volume
  };
  Env env_;
  std::optional<Group> group_;
  SectorTransfers& sectors_;
  Lookup& lookup_;
  NewNames& new_names_;
  Writeback& writeback_;
  Allocation& allocation_;
};

}  // namespace vem
