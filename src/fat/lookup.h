#pragma once
// Finding entries in the directory held in Dir_buf: by the name the recorder list shows, by the
// exact 8.3 form, free slots and runs of them for a new name, and the count of used entries.

#include <cstdint>
#include <string_view>

#include "model/env.h"

namespace vem {

class Names;

// Where a new name's entries go: `first` takes the highest long-name piece, `short_slot` the
// short entry (first + n for n long-name entries).
struct SlotRun {
  bool ok = false;
  std::int32_t first = -1;
  std::int32_t short_slot = -1;
};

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
  bool names_match(const std::string& sought, std::string_view composed) const;
  void take_found();

  Env env_;
  Names& names_;
};

}  // namespace vem
