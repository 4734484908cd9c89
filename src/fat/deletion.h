#pragma once
// Deleting entries of the current directory: a file's short entry and the long-name entries in
// front of it get 0xE5 and its cluster chain is set free in Fat_buf; a directory only when it is
// empty. The DEL button deletes the selected items and writes the FAT once at the end: the
// directory goes first, so a stop in between leaves lost clusters, never a live entry whose
// clusters the FAT calls free. Mazanie_Pliku reads Dir_buf, Fat_buf and the lookup state of
// Szukaj_Plik; it leaves that lookup state and the changed entries and chain. Each item's result
// goes into the press's outcome. Nothing is changed while Fs_error or Sec_error is set.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fat/dir_search.h"
#include "fat/dir_view.h"
#include "model/env.h"
#include "model/outcome.h"

namespace vem {

class Allocation;
class Directory;
class HandlerTable;
class Lookup;
class Writeback;

// What deleting one entry takes, as the entries of the directory give it.
struct Removal {
  enum class Kind { file, directory, refused } kind = Kind::refused;
  std::int32_t first = -1;  // the lowest of the long-name entries directly in front (index when none)
  std::int32_t index = -1;
  std::uint16_t cluster = 0;  // first cluster
};
Removal plan_removal(const DirView& dir, std::int32_t index);

// The first clusters of the live entries of a directory (files, directories, their "." and
// ".."), up to its end mark.
std::vector<std::uint16_t> live_chains(const DirView& dir);
// Whether the chain from `first` shares a cluster with a chain that starts at one of `owners`:
// one starts on it or runs into it (a stop between a rename's two writes leaves two entries on
// one chain; a damaged volume, cross-linked files).
bool chain_shared(const State& st, std::uint32_t first, const std::vector<std::uint16_t>& owners);
// The old entries of renames a stop left half done: of live entries of the directory on one first
// cluster, alike in attribute, size and write time, all but the one with the latest creation stamp
// (a rename stamps its new entry with the time it made it); none where that latest one is not
// alone. Ascending.
std::vector<std::int32_t> half_done_renames(const DirView& dir);

// What a DEL did: each item's record (also in the press's outcome), in the order given, up to
// the one whose check listed the directory again; the entries deleted; whether the FAT was
// written after them (false: the deleted files' space stays taken until the volume is read again).
struct Deletions {
  std::vector<ItemReport> items;
  int deleted = 0;
  bool fat_written = true;
};

class Deletion {
 public:
  Deletion(Env env, Directory& directory, Lookup& lookup, Writeback& writeback, Allocation& allocation);
  void register_handlers(HandlerTable& table);

  // Deletes the entry shown as `name`; 1 when it was deleted, else 0. Writes the changed
  // directory sectors; the FAT is the caller's to write.
  // Reads: Dir_buf, Dir_count, In_subdir, Clus_list, Fat_buf, Fs_error. Leaves: what Szukaj_Plik
  // leaves; the entry and the long-name entries in front of it at 0xE5 in Dir_buf (their sectors
  // written) and in Dir_entry; the chain free in Fat_buf (not written). A directory also leaves
  // Txt_buf[0] = 0 and the current directory read again (if that read fails: the directory
  // examined, with In_subdir = 1).
  int Mazanie_Pliku(std::string_view name);
  // DEL of the entries listed under these names (list_item_name of the list's items): each one's
  // result in the outcome's items, in the order given. Reads: Fs_error. Leaves: Item_name (the
  // last name) and what each Mazanie_Pliku leaves; after a deletion both FATs written and the
  // directory read again. A directory's check lists the current directory again, without a
  // selection, and ends the list of names there. Returns what it did.
  // A chain another live entry still uses (of this directory, or starting at `elsewhere`) is not
  // freed: the entry goes, and its record says so.
  Deletions delete_entries(const std::vector<std::string>& names, const std::vector<std::uint16_t>& elsewhere = {});
  // The same for items that carry their entry: each deletes the entry of its slot, provided the
  // slot still holds that entry (else not_found); no lookup by name.
  Deletions delete_entries(const std::vector<DirItem>& items, const std::vector<std::uint16_t>& elsewhere = {});
  // Reads: ListBox1's selection. Leaves: what delete_entries leaves; Label21 after a deletion.
  void Button10Click();  // DEL

  // Whether entry `index` of Dir_buf may go (done): a file, or an empty directory that could be
  // read whole (which reads it, and the current directory again).
  ItemResult removable(const Removal& plan);
  // The planned entry and the long-name entries in front of it marked deleted in Dir_buf and
  // written, the short entry's sector first; its chain is left as it is. done (whole: the
  // long-name entries' sector too), or failed (nothing written: the entries stay in memory too) or
  // unknown (the link failed during the write).
  ItemResult erase_entry(const Removal& plan, bool& whole);
  // Finishes the renames a stop left half done in Dir_buf: their old entries are deleted, their
  // chains stay with the new ones; each said in the outcome's notes. False when a write failed.
  // Nothing happens while Fs_error or Sec_error is set.
  bool finish_half_renames();
  // Sets the chain from `first` free in Fat_buf. A file's walk stops at a link below 2 and
  // leaves it; a directory's frees it.
  void free_chain(std::uint32_t first, bool stop_at_free_link);
  // The same, unless a live entry of Dir_buf or one starting at `elsewhere` (entries of other
  // directories) still uses a cluster of it: then nothing is freed and false returned.
  bool free_unshared_chain(std::uint32_t first, bool stop_at_free_link,
                           const std::vector<std::uint16_t>& elsewhere = {});

  // What the presses left, back to its start (Session::reset).
  void reset() {
    listed_again_ = chain_kept_ = false;
  }

 private:
  std::int32_t entry_of(const DirItem& item);
  ItemResult remove(const DirItem& item, const std::vector<std::uint16_t>& elsewhere);
  ItemResult directory_state(std::uint16_t cluster);

  Env env_;
  Directory& directory_;
  Lookup& lookup_;
  Writeback& writeback_;
  Allocation& allocation_;
  bool listed_again_ = false;  // a directory was read to be checked, and the current one again
  bool chain_kept_ = false;     // the last deletion left its chain to the entry that shares it
};

}  // namespace vem
