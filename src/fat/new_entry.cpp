#include "fat/new_entry.h"

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "fat/allocation.h"
#include "fat/deletion.h"
#include "fat/dir_edit.h"
#include "fat/dir_growth.h"
#include "fat/lookup.h"
#include "fat/new_names.h"
#include "fat/volume.h"
#include "model/state.h"
#include "records/dir_entries.h"

namespace vem {

EntryMaker::EntryMaker(Env env, SectorTransfers& sectors, Lookup& lookup, NewNames& new_names, Writeback& writeback,
                       Allocation& allocation)
    : env_(env),
      sectors_(sectors),
      lookup_(lookup),
      new_names_(new_names),
      writeback_(writeback),
      allocation_(allocation) {}

// A replacing entry takes the old one's slots when it needs as many: the switch is then one
// write of the short entry's sector. Otherwise it takes none of them: its new slots are written
// before the old entry is removed, and a slot shared by both would be overwritten first, leaving
// neither entry after a stop between the two writes. The old entry is live while they are found.
std::optional<SlotRun> EntryMaker::room(const NewEntry& entry, bool in_old_slots) {
  const Removal* old = entry.replaces;
  if (in_old_slots) return SlotRun{true, old->first, old->index};
  return room_for_name(env_, lookup_, writeback_, sectors_, env_.st.names.Lfn_count);
}

EntryResult EntryMaker::make(const NewEntry& entry, const EntryPayload& payload) {
  return make(entry, payload, std::nullopt);
}

EntryResult EntryMaker::make_for_chain(const NewEntry& entry, std::uint16_t chain) { return make(entry, {}, chain); }

EntryResult EntryMaker::make(const NewEntry& entry, const EntryPayload& payload, std::optional<std::uint16_t> chain) {
  using End = EntryResult::End;
  State& st = env_.st;
  EntryResult result;
  // A replaced entry is gone from the directory only in memory until the new one is on the
  // volume. The new name is first settled as if it were deleted, to see whether it fits the old
  // entry's slots; in new slots it stands beside the old entry until that one is removed, so its
  // alias is then chosen with the old entry live: a stop in between leaves two names, never two
  // entries of one alias.
  DirEdit edit(st);
  std::vector<std::uint8_t> live_marks;
  const Removal* old = entry.replaces;
  if (old)
    for (std::int32_t j = old->first; j <= old->index; ++j)
      live_marks.push_back(edit.entry(static_cast<std::uint32_t>(j))[0]);
  const auto mark_old = [&](bool live) {
    for (std::int32_t j = old->first; j <= old->index; ++j)
      edit.entry(static_cast<std::uint32_t>(j))[0] = live ? live_marks[static_cast<std::size_t>(j - old->first)] : kDeleted;
  };
  if (old) mark_old(false);
  std::optional<std::string> alias = new_names_.prepare(entry.name);
  const bool in_old_slots = old && alias && old->index - old->first == static_cast<std::int32_t>(st.names.Lfn_count);
  if (old && alias && !in_old_slots) {
    mark_old(true);
    alias = new_names_.prepare(entry.name);
  }
  if (!alias) return {End::no_alias, false, 0, {}};
  result.alias = *alias;
  std::uint32_t time = 0, date = 0;
  dos_stamp(entry.time, time, date);
  const bool grouped = group_ && !entry.replaces;
  std::optional<SlotRun> found = grouped ? room_in_group() : room(entry, in_old_slots);
  if (old && !in_old_slots) mark_old(false);
  if (!found) return {End::dir_failed, false, 0, result.alias};  // a write of the directory's growth failed
  const SlotRun run = *found;
  if (!run.ok) return {End::no_room, false, 0, result.alias};
  result.first_slot = run.first;
  result.short_slot = run.short_slot;

  std::array<std::uint8_t, kEntry> short_entry{};
  std::uint8_t* e = short_entry.data();
  std::memcpy(e + dir_entry::name, alias_short_name(*alias).data(), dir_entry::short_len);
  e[dir_entry::attr] = entry.attr;
  st16(e + dir_entry::time, time);
  st16(e + dir_entry::date, date);
  st32(e + dir_entry::size, entry.size);
  std::memcpy(e + dir_entry::ctime_fine, entry.made.data(), entry.made.size());
  const std::uint16_t first = chain ? *chain : allocation_.Szukaj_wolny_klauster(2);
  result.cluster = first;
  if (!chain && first <= 1) {
    result.end = End::no_cluster;
    return result;
  }
  st16(e + dir_entry::cluster, first);

  // The data first: until the FAT takes its clusters, they are free space whatever they hold.
  if (!chain) {
    if (!payload(first, e)) {
      result.end = End::payload_failed;
      return result;
    }
    if (fat_entry(st, first) == 0) set_fat_entry(st, first, 0xFFFF);
  }
  if (grouped) {
    place(run, *alias, e, group_->edit);
    group_->short_slots.push_back(run.short_slot);
    result.pending = true;
    return result;
  }
  result.end = write_back(run, *alias, e, edit, entry.replaces ? entry.replaces->index : -1, result.unknown);
  return result;
}

}  // namespace vem
