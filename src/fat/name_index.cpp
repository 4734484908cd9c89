/*
 * Answers name lookups from two tables kept in step: entry index to name, and padding-free
 * upper-cased name to the indices bearing it. A find first compares Dir_buf with the bytes kept
 * from the last gathering, then replays the directory pass over the changed stretch only. Both
 * tables change only through add and erase.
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

NameIndex::NameIndex(Env env) : env_(env) { gather(0, 0, 0); }

// The index must hold no name yet: an older one would leave its index behind in another bucket.
// gather erases each index first.
void NameIndex::add(std::int32_t index, std::string name, bool is_long) {
  std::string caps = comparison_copy(name);
  by_form_[without_padding(caps)].insert(index);
  named_[index] = {std::move(caps), std::move(name), is_long};
}

void NameIndex::erase(std::int32_t index) {
  const auto it = named_.find(index);
  if (it == named_.end()) return;
  const auto bucket = by_form_.find(without_padding(it->second.caps));
  // The key is rebuilt from the stored caps exactly as add built it, so the bucket is there.
  bucket->second.erase(index);
  if (bucket->second.empty()) by_form_.erase(bucket);
  named_.erase(it);
}

void NameIndex::gather(std::size_t from, std::size_t changed_last, std::size_t old_end) {
  const State& st = env_.st;
  const DirView dir = DirView::of(st);
  const std::size_t count = st.dir.Dir_count;
  LfnGather pieces;
  std::size_t i = from;
  bool resynced = false;
  for (; i < count; ++i) {
    // Erased before the entry is looked at: a former short entry may now be a long-name piece or
    // the end mark.
    erase(static_cast<std::int32_t>(i));
    if (dir.first(i) == kEndMark) break;
    if (dir.attr(i) == kAttrLfn) {
      pieces.take(dir.entry(i));
      continue;
    }
    ComposedName c = pieces.compose(dir.entry(i));
    add(static_cast<std::int32_t>(i), std::move(c.name), c.is_long);
    // Past the change, behind a short entry the earlier pass reached too, all is as it was.
    if (i > changed_last && i < old_end) {
      // Strictly past the change, since a changed short entry may have been a piece of the next
      // name before.
      resynced = true;
      break;
    }
  }
  if (!resynced) {
    // Only a pass that ran out moves the end; names at or behind it are dropped.
    end_ = std::min(i, count);
    while (!named_.empty() && static_cast<std::size_t>(named_.rbegin()->first) >= end_) erase(named_.rbegin()->first);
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
  while (first + kPerSector <= common &&
         same_bytes(now + first * kEntry, seen_.data() + first * kEntry, kSector))
    first += kPerSector;
  while (first < common && same_bytes(now + first * kEntry, seen_.data() + first * kEntry, kEntry)) ++first;
  // With differing counts, last is at or past the final entry, so gather cannot stop early.
  std::size_t last = count == old_count ? common - 1 : std::max(count, old_count) - 1;
  while (count == old_count && last > first &&
         same_bytes(now + last * kEntry, seen_.data() + last * kEntry, kEntry))
    --last;
  // Entries behind the end mark are never examined: a change there alone changes no name.
  if (first > end_ && end_ < common) {
    // Without the new copy, each later find would compare its way here again.
    seen_.assign(st.Dir_buf.begin(), st.Dir_buf.begin() + static_cast<long>(count * kEntry));
    return;
  }
  // The pass starts afresh behind the last short entry before the change.
  const auto before = named_.lower_bound(static_cast<std::int32_t>(first));
  // Short entries at 3 and 8, change at 6: the pass starts at 4, so pieces 4 to 7 are gathered
  // whole.
  const std::size_t from = before == named_.begin() ? 0 : static_cast<std::size_t>(std::prev(before)->first) + 1;
  gather(from, last, std::min(end_, old_count));
}

NameHit NameIndex::find(std::string_view name) {
  refresh();
  NameHit hit;
  const std::string sought = comparison_copy(name);
  const auto bucket = by_form_.find(without_padding(sought));
  if (bucket == by_form_.end()) return hit;
  // The set ascends, so the lowest matching slot wins among duplicates.
  for (const std::int32_t index : bucket->second) {
    const Named& n = named_.at(index);
    if (!displayed_names_match(sought, n.caps)) continue;
    hit.compared = true;
    hit.name = n.name;
    hit.is_long = n.is_long;
    take_entry(hit, DirView::of(env_.st), index);
    hit.last = index;
    break;
  }
  return hit;
}

}  // namespace vem
