#include "fat/lookup.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/bytes.h"
#include "fat/names.h"
#include "fat/volume.h"
#include "model/state.h"
#include "records/dir_entries.h"

namespace vem {

Lookup::Lookup(Env env, Names& names) : env_(env), names_(names) {}

NameHit Lookup::Szukaj_Plik(std::string_view name) {
  State& st = env_.st;
  NameState& n = st.names;
  const NameHit hit = find_by_name(DirView::of(st), name);
  // The slots of Entry_block hold the last long-name entry met for each piece.
  names_.publish(hit.gather);
  if (hit.last >= 0) examine_entry(st, static_cast<std::size_t>(hit.last));
  n.Lfn_len = 0;
  if (hit.last_was_long) {
    n.Lfn_count = 0;
  } else if (hit.compared) {
    n.Lfn_len = hit.is_long ? static_cast<std::int32_t>(hit.name.size()) : 0;
    n.Lfn_count = lfn_count_for(static_cast<std::size_t>(n.Lfn_len));
  }
  return hit;
}

std::int32_t Lookup::Szukaj_Plik_83(std::string_view form) {
  State& st = env_.st;
  const ShortHit hit = find_short(DirView::of(st), form);
  if (hit.last >= 0) examine_entry(st, static_cast<std::size_t>(hit.last));
  return hit.index;
}

std::int32_t Lookup::Szukaj_Zmazany(std::uint32_t start) const { return first_free(DirView::of(env_.st), start); }

std::uint32_t Lookup::Szukaj_Pliki() const { return used_entries(DirView::of(env_.st)); }

SlotRun Lookup::Slot_run(int n) {
  State& st = env_.st;
  // A run for long-name entries is not looked for while the latch is set: nothing may be made.
  if (n > 0 && st.sec.Fs_error) return {};
  const SlotRun run = slot_run(DirView::of(st), n);
  if (!run.ok && n > 0) st.sec.Fs_error = 1;
  return run;
}

}  // namespace vem
