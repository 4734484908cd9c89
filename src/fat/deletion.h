#pragma once
// Deleting entries of the current directory: a file's short entry and the long-name entries in
// front of it get 0xE5 and its cluster chain is set free in Fat_buf; a directory only when it is
// empty. The DEL button deletes the selected items and writes the FAT once at the end: the
// directory goes first, so a stop in between leaves lost clusters, never a live entry whose
// clusters the FAT calls free. Mazanie_Pliku reads Dir_buf, Fat_buf and the lookup state of
// Szukaj_Plik; it leaves that lookup state, the changed entries and chain, and its verdict in
// last_removal(). Nothing is changed while Fs_error or Sec_error is set.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fat/dir_view.h"
#include "model/env.h"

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

// What happened to one item.
enum class Removed {
  deleted,
  not_found,
  not_empty,   // a directory that holds entries
  unreadable,  // a directory that could not be read whole
  not_a_file,  // a volume label, a "..", or an entry of other attributes
  latched,     // the volume ran out of room earlier, or the drive was not ready: read it again
  failed,      // the directory write was refused: not deleted
  unknown,     // the link failed during the directory write: the entry may or may not be gone
};
const char* removed_text(Removed r);  // plain words for a front end

struct DeleteItem {
  std::string name;  // as the list showed it (Windows-1250)
  Removed result;
};
// What one press of DEL did: each item examined, and whether the FAT went out after them.
struct DeleteReport {
  std::vector<DeleteItem> items;
  bool fat_written = true;  // false: deleted files' space stays taken until the volume is read again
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
  // Reads: ListBox1's selection, Fs_error. Leaves: Item_name (the last item selected) and what each
  // Mazanie_Pliku leaves; after a deletion both FATs written, the directory read again and Label21.
  void Button10Click();  // DEL

  Removed last_removal() const { return last_; }
  const DeleteReport& report() const { return report_; }
  // Whether entry `index` of Dir_buf may go: a file, or an empty directory that could be read
  // whole (which reads it, and the current directory again).
  Removed removable(const Removal& plan);
  // Sets the chain from `first` free in Fat_buf. A file's walk stops at a link below 2 and
  // leaves it; a directory's frees it.
  void free_chain(std::uint32_t first, bool stop_at_free_link);

 private:
  Removed remove(std::string_view name);
  Removed directory_state(std::uint16_t cluster);

  Env env_;
  Directory& directory_;
  Lookup& lookup_;
  Writeback& writeback_;
  Allocation& allocation_;
  Removed last_ = Removed::not_found;
  DeleteReport report_;
};

}  // namespace vem
