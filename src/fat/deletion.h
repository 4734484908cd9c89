#pragma once
// Deleting entries of the current directory: a file's short entry and the long-name entries in
// front of it get 0xE5 and its cluster chain is set free in Fat_buf; a directory only when it is
// empty. The DEL button deletes the selected items and writes the FAT once at the end.

#include <cstdint>
#include <string_view>

#include "model/env.h"

namespace vem {

class Allocation;
class Directory;
class HandlerTable;
class Lookup;
class Writeback;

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

 private:
  void mark_deleted(std::int32_t index);
  void free_chain(std::uint32_t first, bool stop_at_free_link);
  bool directory_is_empty(std::uint16_t cluster);

  Env env_;
  Directory& directory_;
  Lookup& lookup_;
  Writeback& writeback_;
  Allocation& allocation_;
};

}  // namespace vem
