#pragma once
// Finding entries in the directory held in Dir_buf: by the name the recorder list shows, by the
// exact 8.3 form, free slots and runs of them for a new name, and the count of used entries.
// Each is a thin facade over the pure search of fat/dir_search.h that publishes its result:
// Szukaj_Plik leaves Found_idx, Found_name (the last name compared), Dir_entry, Ent_first and
// Ent_attr (the last entry examined, the end mark included), the long-name slots of Entry_block
// and Lfn_seen, Lfn_parts, Lfn_len, Lfn_count as the pass left them, and Ent_cluster and
// Ent_size only when it found the entry. Szukaj_Plik_83 leaves the same lookup fields and takes
// Ent_cluster and Ent_size from the entry last examined; Szukaj_Zmazany and Slot_run leave
// Found_idx (Slot_run: the short entry's slot, -1 when no run), Slot_run also Fs_error.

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
  // buffers are compared by their first 67 characters. -1 when none.
  std::int32_t Szukaj_Plik(std::string_view name);
  // The entry whose 12-character 8.3 form equals the first 12 characters of `form` exactly.
  std::int32_t Szukaj_Plik_83(std::string_view form);
  // First free slot (first byte 0x00 or 0xE5) at or after `start`; -1 when none.
  std::int32_t Szukaj_Zmazany(std::uint32_t start);
  // Entries that are neither free nor dot entries.
  std::uint32_t Szukaj_Pliki() const;
  // The lowest run of n + 1 free slots for n long-name entries and a short entry. With n > 0 a
  // directory without such a run sets Fs_error, and none is found while Fs_error is set.
  SlotRun Slot_run(int n);

 private:
  void take_found();

  Env env_;
  Names& names_;
};

}  // namespace vem
