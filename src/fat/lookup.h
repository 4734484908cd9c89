#pragma once
// Finding entries in the directory held in Dir_buf: by the name the recorder list shows, by the
// exact 8.3 form, free slots and runs of them for a new name, and the count of used entries.
// Each is a thin facade over the pure search of fat/dir_search.h and returns what it found. The
// name searches also leave the state of their pass over the entries, as the listing pass leaves
// it: Dir_entry, Ent_first and Ent_attr (the last entry examined, the end mark included), and
// Szukaj_Plik the long-name slots of Entry_block and Lfn_seen, Lfn_parts, Lfn_len, Lfn_count.
// Slot_run sets Fs_error when a new name finds no room.

#include <cstdint>
#include <string_view>

#include "fat/dir_search.h"
#include "model/env.h"

namespace vem {

class Names;

class Lookup {
 public:
  Lookup(Env env, Names& names);

  // The entry whose composed name matches `name` (case of ASCII letters, trailing blanks and
  // dots and the blanks before the extension dot ignored); names longer than the comparison
  // buffers are compared by their first 67 characters. The hit's index is -1 when none.
  // Reads: Dir_buf, Dir_count. Leaves: Lfn_len and Lfn_count of the last short entry examined (on
  // a miss: the last before the end mark or the end of Dir_count); Dir_entry, Ent_first and
  // Ent_attr of the last entry examined; the long-name slots and the name state as the pass left
  // them.
  NameHit Szukaj_Plik(std::string_view name);
  // The entry whose 12-character 8.3 form equals the first 12 characters of `form` exactly.
  // -1 when none. Reads: Dir_buf, Dir_count. Leaves: Dir_entry, Ent_first and Ent_attr of the last
  // entry examined (the end mark on a miss that met one).
  std::int32_t Szukaj_Plik_83(std::string_view form);
  // First free slot (first byte 0x00 or 0xE5) at or after `start`; -1 when none.
  // Reads: Dir_buf, Dir_count.
  std::int32_t Szukaj_Zmazany(std::uint32_t start) const;
  // Entries that are neither free nor dot entries.
  // Reads: Dir_buf, Dir_count. Leaves nothing.
  std::uint32_t Szukaj_Pliki() const;
  // The lowest run of n + 1 free slots for n long-name entries and a short entry. With n > 0 a
  // directory without such a run sets Fs_error, and none is found while Fs_error is set.
  // Reads: Fs_error, Dir_buf, Dir_count. Leaves: Fs_error = 1 when n > 0 and there is no run.
  SlotRun Slot_run(int n);

 private:
  Env env_;
  Names& names_;
};

}  // namespace vem
