#include "fat/lookup.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/bytes.h"
#include "model/state.h"
#include "records/dir_entries.h"
#include "fat/names.h"
#include "fat/volume.h"

namespace vem {
namespace {

std::string caps_copy(std::string_view text) {
  std::string s(text.substr(0, std::min(text.size(), kCmpMax)));
  CapsCase(s);
  return s;
}

}  // namespace

Lookup::Lookup(Env env, Names& names) : env_(env), names_(names) {}

bool Lookup::names_match(const std::string& a, std::string_view composed) const {
  const std::string b = caps_copy(composed);
  const std::size_t la = Len_bez_spacji(a), lb = Len_bez_spacji(b);
  if (la == lb) return std::memcmp(a.data(), b.data(), la) == 0;
  std::string a2 = a, b2 = b;
  Pomin_biale_znaki(a2);
  Pomin_biale_znaki(b2);
  return a2 == b2;
}

void Lookup::take_found() {
  DirState& d = env_.st.dir;
  const std::uint8_t* e = env_.st.Entry_block.data() + kDirEntryAt;
  d.Ent_size = ld32(e + dir_entry::size);
  d.Ent_cluster = ld16(e + dir_entry::cluster);
  d.Ent_first = static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<std::int8_t>(e[dir_entry::name])));
  d.Ent_attr = e[dir_entry::attr];
}

std::int32_t Lookup::Szukaj_Plik(std::string_view name) {
  State& st = env_.st;
  DirState& d = st.dir;
  NameState& n = st.names;
  d.Found_idx = -1;
  names_.restart();
  n.Lfn_len = 0;
  const std::string sought = caps_copy(name);
  for (std::size_t i = 0; i < d.Dir_count; ++i) {
    examine_entry(st, i);
    if (st.Entry_block[kDirEntryAt + dir_entry::name] == kEndMark) break;
    if (d.Ent_attr == kAttrLfn) {
      names_.Pobiez_skladniki_LFN(i);
      n.Lfn_len = 0;
      n.Lfn_count = 0;
      continue;
    }
    const Names::Composed c = names_.compose();
    n.Lfn_len = c.is_long ? static_cast<std::int32_t>(c.name.size()) : 0;
    n.Lfn_count = lfn_count_for(static_cast<std::size_t>(n.Lfn_len));
    d.Found_name.set(c.name);
    if (names_match(sought, c.name)) {
      d.Found_idx = static_cast<std::int32_t>(i);
      break;
    }
  }
  if (d.Found_idx >= 0) take_found();  // Dir_entry holds the found entry: the search stopped there
  return d.Found_idx;
}

std::int32_t Lookup::Szukaj_Plik_83(std::string_view form) {
  State& st = env_.st;
  DirState& d = st.dir;
  d.Found_idx = -1;
  for (std::size_t i = 0; i < d.Dir_count; ++i) {
    examine_entry(st, i);
    if (st.Entry_block[kDirEntryAt + dir_entry::name] == kEndMark) break;
    const std::string e = short_form(st.Entry_block.data() + kDirEntryAt);
    d.Found_name.set(e);
    if (form.size() >= e.size() && form.substr(0, e.size()) == e) {
      d.Found_idx = static_cast<std::int32_t>(i);
      break;
    }
  }
  take_found();
  return d.Found_idx;
}

std::int32_t Lookup::Szukaj_Zmazany(std::uint32_t start) {
  State& st = env_.st;
  st.dir.Found_idx = -1;
  for (std::uint32_t i = start; i < st.dir.Dir_count; ++i) {
    const std::uint8_t first = st.Dir_buf[std::size_t{i} * kEntry];
    if (first == kEndMark || first == kDeleted) {
      st.dir.Found_idx = static_cast<std::int32_t>(i);
      break;
    }
  }
  return st.dir.Found_idx;
}

std::uint32_t Lookup::Szukaj_Pliki() const {
  const State& st = env_.st;
  std::uint32_t used = 0;
  for (std::size_t i = 0; i < st.dir.Dir_count; ++i) {
    const std::uint8_t first = st.Dir_buf[i * kEntry];
    if (first != kEndMark && first != kDeleted && first != kDot) ++used;
  }
  return used;
}

SlotRun Lookup::Slot_run(int n) {
  State& st = env_.st;
  SlotRun run;
  // A run for long-name entries is not looked for while the latch is set: nothing may be made.
  if (n > 0 && st.sec.Fs_error) return run;
  const auto need = static_cast<std::uint32_t>(std::max(n, 0)) + 1;
  std::int32_t p = Szukaj_Zmazany(0);
  while (p >= 0) {
    // Take free slots while each one follows the previous directly.
    std::uint32_t have = 1;
    std::int32_t q = p;
    while (have < need) {
      q = Szukaj_Zmazany(static_cast<std::uint32_t>(q) + 1);
      if (q != p + static_cast<std::int32_t>(have)) break;
      ++have;
    }
    if (have == need) {
      run.ok = true;
      run.first = p;
      run.short_slot = p + static_cast<std::int32_t>(need) - 1;
      return run;
    }
    p = q;  // the slot that broke the run starts the next attempt (-1: none left)
  }
  if (n > 0) st.sec.Fs_error = 1;
  return run;
}

}  // namespace vem
