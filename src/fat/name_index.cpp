/*
 * Answers name lookups from a table of the composed names in Dir_buf. Each find first calls
 * refresh, which compares Dir_buf with the bytes last gathered and has gather repeat the pass
 * where names may differ. add and erase keep two maps in step, named_ by entry index and by_form_
 * by unpadded name. Szukaj_Plik publishes a hit's fields, or miss_, the end state of a full pass.
 * gathering uses Entry_block and the name state as scratch, so find alone can alter them.
 */
#include "fat/name_index.h"

#include <algorithm>

#include "base/bytes.h"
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

// With old_end 0 the pass cannot stop early, so the first gathering runs to the end mark or
// Dir_count.
NameIndex::NameIndex(Env env) : env_(env), names_(env) { gather(0, 0, 0); }

void NameIndex::add(std::int32_t index, std::string name, bool is_long) {
  std::string caps = comparison_copy(name);
  by_form_[without_padding(caps)].insert(index);
  named_[index] = {std::move(caps), std::move(name), is_long};
}

// The bucket key is rebuilt from the stored caps exactly as add built it, so a named entry's
// bucket exists. Unnamed entries are ignored.
void NameIndex::erase(std::int32_t index) {
  const auto it = named_.find(index);
  if (it == named_.end()) return;
  const auto bucket = by_form_.find(without_padding(it->second.caps));
  bucket->second.erase(index);
  if (bucket->second.empty()) by_form_.erase(bucket);
  named_.erase(it);
}

void NameIndex::gather(std::size_t from, std::size_t changed_last, std::size_t old_end) {
  State& st = env_.st;
  const std::size_t count = st.dir.Dir_count;
  const Miss before = miss_;
  if (from == 0) miss_ = {};
  names_.restart();
  std::size_t i = from;
  bool resynced = false;
  for (; i < count; ++i) {
    // The old name goes before the entry is examined: the slot may now hold a long-name piece or
    // the end mark, and add alone would leave the index in its former bucket as well.
    erase(static_cast<std::int32_t>(i));
    examine_entry(st, i);
    miss_.examined = static_cast<std::int32_t>(i);
    if (st.Entry_block[kDirEntryAt + dir_entry::name] == kEndMark) break;
    miss_.lfn_set = true;
    if (st.dir.Ent_attr == kAttrLfn) {
      names_.Pobiez_skladniki_LFN(i);
      miss_.lfn_len = 0;
      miss_.lfn_count = 0;
      continue;
    }
    Names::Composed c = names_.compose();
    miss_.lfn_len = c.is_long ? static_cast<std::int32_t>(c.name.size()) : 0;
    miss_.lfn_count = lfn_count_for(static_cast<std::size_t>(miss_.lfn_len));
    miss_.name = c.name;
    miss_.named = true;
    add(static_cast<std::int32_t>(i), std::move(c.name), c.is_long);
    // Past the change, behind a short entry the earlier pass reached too, all is as it was.
    if (i > changed_last && i < old_end) {
      resynced = true;
      break;
    }
  }
  if (resynced) {
    // A search for a missing name still ends as it did; only what this entry leaves may differ
    // when it is the last one composed or the last one examined before the end.
    const Miss now = miss_;
    miss_ = before;
    const bool last_named = named_.rbegin()->first == static_cast<std::int32_t>(i);
    if (last_named) miss_.name = now.name;
    // The last entry in front of the end mark, e.g. 9 when end_ is 10. Only if the pass rejoined
    // there do its Lfn_len and Lfn_count replace the earlier ones.
    const std::size_t last_set = end_ < count ? end_ - 1 : count - 1;
    if (last_set == i) {
      miss_.lfn_len = now.lfn_len;
      miss_.lfn_count = now.lfn_count;
    }
  } else {
    // A new end mark or a smaller Dir_count can leave names at or behind this point, which a
    // search would not reach, so they are dropped.
    end_ = std::min(i, count);
    while (!named_.empty() && static_cast<std::size_t>(named_.rbegin()->first) >= end_) erase(named_.rbegin()->first);
    const NameState& n = st.names;
    miss_.seen = n.Lfn_seen;
    miss_.parts = n.Lfn_parts;
    miss_.filled = n.Lfn_filled;
  }
  seen_.assign(st.Dir_buf.begin(), st.Dir_buf.begin() + static_cast<long>(count * kEntry));
}

void NameIndex::refresh() {
  const State& st = env_.st;
  const std::size_t count = st.dir.Dir_count, old_count = seen_.size() / kEntry;
  const std::size_t common = std::min(count, old_count);
  const std::uint8_t* now = st.Dir_buf.data();
  if (count == old_count && same_bytes(now, seen_.data(), seen_.size())) return;
  // The first changed entry, found a sector at a time, then the last one.
  constexpr std::size_t kPerSector = kSector / kEntry;
  std::size_t first = 0;
  // With 16 entries to a sector, a first change at entry 37 is reached by steps to 16 and 32, then
  // singly. If only the length differs, first ends at common.
  while (first + kPerSector <= common &&
         same_bytes(now + first * kEntry, seen_.data() + first * kEntry, kSector))
    first += kPerSector;
  while (first < common && same_bytes(now + first * kEntry, seen_.data() + first * kEntry, kEntry)) ++first;
  // When the count changed, this lies at or past the last index gather visits, so that pass cannot
  // rejoin the old one and runs to its end.
  std::size_t last = count == old_count ? common - 1 : std::max(count, old_count) - 1;
  while (count == old_count && last > first &&
         same_bytes(now + last * kEntry, seen_.data() + last * kEntry, kEntry))
    --last;
  // Entries behind the end mark are never examined: a change there alone changes no name.
  if (first > end_ && end_ < common) {
    // The bytes are still stored, or each later lookup would find the same difference again.
    seen_.assign(st.Dir_buf.begin(), st.Dir_buf.begin() + static_cast<long>(count * kEntry));
    return;
  }
  // The pass starts afresh behind the last short entry before the change.
  const auto before = named_.lower_bound(static_cast<std::int32_t>(first));
  // Long-name pieces precede their short entry, so a change in one affects the name behind it.
  // With names at 3 and 7 and a change at 6, the pass starts at 4 and gathers the pieces anew.
  const std::size_t from = before == named_.begin() ? 0 : static_cast<std::size_t>(std::prev(before)->first) + 1;
  gather(from, last, std::min(end_, old_count));
}

NameIndex::Hit NameIndex::find(std::string_view name) {
  refresh();
  const std::string sought = comparison_copy(name);
  const auto bucket = by_form_.find(without_padding(sought));
  if (bucket == by_form_.end()) return {};
  // The set is in ascending order, so of several matching entries the lowest index wins, as in a
  // search from the start.
  for (const std::int32_t index : bucket->second) {
    const Named& n = named_.at(index);
    if (displayed_names_match(sought, n.caps)) return {index, n.name, n.is_long};
  }
  return {};
}

std::int32_t NameIndex::Szukaj_Plik(std::string_view name) {
  const Hit hit = find(name);
  State& st = env_.st;
  DirState& d = st.dir;
  NameState& n = st.names;
  d.Found_idx = hit.index;
  if (hit.index >= 0) {
    examine_entry(st, static_cast<std::size_t>(hit.index));
    const std::uint8_t* e = st.Entry_block.data() + kDirEntryAt;
    d.Found_name.set(hit.name);
    d.Ent_size = ld32(e + dir_entry::size);
    d.Ent_cluster = ld16(e + dir_entry::cluster);
    n.Lfn_len = hit.is_long ? static_cast<std::int32_t>(hit.name.size()) : 0;
    n.Lfn_count = lfn_count_for(static_cast<std::size_t>(n.Lfn_len));
    names_.restart();
    return hit.index;
  }
  if (miss_.examined >= 0) examine_entry(st, static_cast<std::size_t>(miss_.examined));
  if (miss_.named) d.Found_name.set(miss_.name);
  // When no entry before the end mark was examined, Lfn_len becomes 0 but Lfn_count keeps its
  // former value.
  n.Lfn_len = miss_.lfn_set ? miss_.lfn_len : 0;
  if (miss_.lfn_set) n.Lfn_count = miss_.lfn_count;
  n.Lfn_seen = miss_.seen;
  n.Lfn_parts = miss_.parts;
  n.Lfn_filled = miss_.filled;
  return -1;
}

}  // namespace vem
