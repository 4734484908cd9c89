#include "fat/name_index.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "fat/lookup.h"
#include "fat/names.h"
#include "fat/volume.h"
#include "model/state.h"
#include "records/dir_entries.h"

namespace vem {
namespace {

std::string without_padding(std::string s) {
  Pomin_biale_znaki(s);
  return s;
}

}  // namespace

std::string comparison_copy(std::string_view name) {
  std::string s(name.substr(0, std::min(name.size(), kCmpMax)));
  CapsCase(s);
  return s;
}

bool displayed_names_match(const std::string& a, const std::string& b) {
  const std::size_t la = Len_bez_spacji(a), lb = Len_bez_spacji(b);
  if (la == lb) return std::memcmp(a.data(), b.data(), la) == 0;
  return without_padding(a) == without_padding(b);
}

NameIndex::NameIndex(Env env) : env_(env), names_(env) {
  State& st = env_.st;
  names_.restart();
  for (std::size_t i = 0; i < st.dir.Dir_count; ++i) {
    examine_entry(st, i);
    if (st.Entry_block[kDirEntryAt + dir_entry::name] == kEndMark) break;
    if (st.dir.Ent_attr == kAttrLfn) {
      names_.Pobiez_skladniki_LFN(i);
      continue;
    }
    Names::Composed c = names_.compose();
    std::string caps = comparison_copy(c.name);
    by_form_[without_padding(caps)].push_back(named_.size());
    named_.push_back({static_cast<std::int32_t>(i), std::move(caps), std::move(c.name), c.is_long});
  }
}

NameIndex::Hit NameIndex::find(std::string_view name) const {
  const std::string sought = comparison_copy(name);
  const auto bucket = by_form_.find(without_padding(sought));
  if (bucket == by_form_.end()) return {};
  for (const std::size_t k : bucket->second) {
    const Named& n = named_[k];
    if (displayed_names_match(sought, n.caps)) return {n.index, n.name, n.is_long};
  }
  return {};
}

std::int32_t NameIndex::Szukaj_Plik(Lookup& lookup, std::string_view name) {
  const Hit hit = find(name);
  if (hit.index < 0) return lookup.Szukaj_Plik(name);
  State& st = env_.st;
  DirState& d = st.dir;
  names_.restart();
  examine_entry(st, static_cast<std::size_t>(hit.index));
  const std::uint8_t* e = st.Entry_block.data() + kDirEntryAt;
  d.Found_idx = hit.index;
  d.Found_name.set(hit.name);
  d.Ent_size = ld32(e + dir_entry::size);
  d.Ent_cluster = ld16(e + dir_entry::cluster);
  st.names.Lfn_len = hit.is_long ? static_cast<std::int32_t>(hit.name.size()) : 0;
  st.names.Lfn_count = lfn_count_for(static_cast<std::size_t>(st.names.Lfn_len));
  return hit.index;
}

}  // namespace vem
