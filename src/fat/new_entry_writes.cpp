// The writes that put a new entry on the volume, once its data is there.

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "fat/dir_edit.h"
#include "fat/fat_table.h"
#include "fat/lookup.h"
#include "fat/new_entry.h"
#include "fat/new_names.h"
#include "fat/volume.h"
#include "fat/writeback.h"
#include "link/sector_transfers.h"
#include "model/state.h"
#include "records/dir_entries.h"

namespace vem {

void EntryMaker::place(const SlotRun& run, const std::string& alias, const std::uint8_t* short_entry, DirEdit& edit) {
  new_names_.place_long_entries(run, alias, edit);
  std::memcpy(edit.entry(static_cast<std::uint32_t>(run.short_slot)), short_entry, kEntry);
}

void EntryMaker::open_group() { group_.emplace(env_.st); }

bool EntryMaker::group_pending() const { return group_ && (!group_->short_slots.empty() || !group_->growths.empty()); }

void EntryMaker::close_group() {
  if (!group_) return;
  undo_growths();
  group_.reset();  // the edit puts back what it did not commit
}

std::optional<SlotRun> EntryMaker::room_in_group() {
  State& st = env_.st;
  const int n = st.names.Lfn_count;
  const std::uint8_t fs_error = st.sec.Fs_error;
  const SlotRun run = lookup_.Slot_run(n);
  if (run.ok || fs_error != 0) return run;
  // Without room the search's verdict stands; with growth it is taken back.
  const std::uint8_t verdict = st.sec.Fs_error;
  st.sec.Fs_error = fs_error;
  const std::optional<Growth> g = next_growth(st);
  if (!g) {
    st.sec.Fs_error = static_cast<std::uint8_t>(st.sec.Fs_error | verdict);
    return run;
  }
  FatTable fat = fat_table(st);
  fat.set(g->cluster, 0xFFFF);
  fat.set(g->last, g->cluster);
  extend_dir_buf(st, *g);
  group_->growths.push_back(*g);
  const std::uint32_t spc = st.vol.Sec_per_clus;
  std::memset(st.Sec_buf.data(), 0, std::size_t{spc} * kSector);
  st.sec.First_sec = cluster_lba(st, g->cluster);
  st.sec.Last_sec = st.sec.First_sec + spc - 1;
  st.link.Link_error = 0;
  if (!sectors_.Write_n_sec_B(false)) return std::nullopt;
  return lookup_.Slot_run(n);
}

SectorResult EntryMaker::write_fat() {
  // Each FAT is written in ascending sector order. A growth whose new cluster's entry lies in a
  // later sector than the link to it would be linked to a free cluster by a stop between the
  // two: the links then go out in a second write, after the chain ends.
  constexpr std::uint32_t kPerSector = kSector / 2;
  const std::vector<Growth>& growths = group_->growths;
  const bool split = std::any_of(growths.begin(), growths.end(),
                                 [](const Growth& g) { return g.last / kPerSector < g.cluster / kPerSector; });
  if (!split) return writeback_.Zapis_FAT();
  FatTable fat = fat_table(env_.st);
  for (auto g = growths.rbegin(); g != growths.rend(); ++g) fat.set(g->last, g->last_link);
  const SectorResult ends = writeback_.Zapis_FAT();
  for (const Growth& g : growths) fat.set(g.last, g.cluster);
  return ends ? writeback_.Zapis_FAT() : ends;
}

void EntryMaker::undo_growths() {
  State& st = env_.st;
  FatTable fat = fat_table(st);
  for (auto g = group_->growths.rbegin(); g != group_->growths.rend(); ++g) {
    fat.set(g->cluster, 0);
    fat.set(g->last, g->last_link);
    st.dir.Dir_count = g->held * 16;
    for (std::uint32_t j = 0; j < st.vol.Sec_per_clus && g->held + j < kDirBufSectors; ++j)
      st.written.Dir_lba[g->held + j] = 0;
  }
  group_->growths.clear();
}

GroupCommit EntryMaker::commit() {
  GroupCommit out;
  if (!group_pending()) return out;
  State& st = env_.st;
  // The data first, then FAT 1 and FAT 2: until the directory names them, the group's chains are
  // lost clusters at worst. The directory sectors last, in ascending order: each new name's first
  // long-name slot lies below its short entry, and no live entry lands behind a slot the drive
  // still holds free.
  Writeback::DirWrite dir;
  out.result = sectors_.Flush_batch();
  if (out.result) {
    out.result = write_fat();
    // The cleared clusters are out: a FAT that links them is sound whatever comes after.
    group_->growths.clear();
  } else {
    undo_growths();
  }
  if (out.result) {
    dir = writeback_.write_dir_changes();
    out.result = dir.result;
  }
  for (const std::int32_t short_slot : group_->short_slots) {
    const auto sector = static_cast<std::uint32_t>(short_slot) / 16;
    GroupCommit::Entry e;
    e.listed = out.result || dir_sector_on_drive(st, sector);
    e.unknown = !e.listed && !out.result.nothing_written() && sector >= dir.failed_first &&
                sector < dir.failed_first + dir.failed_count;
    out.entries.push_back(e);
  }
  if (out.result) {
    group_->edit.commit();
  } else {
    group_->edit.undo_unwritten();
  }
  group_->short_slots.clear();
  return out;
}

EntryResult::End EntryMaker::write_back(const SlotRun& run, const std::string& alias, const std::uint8_t* short_entry,
                                        DirEdit& edit, std::int32_t replaced_short, bool& unknown) {
  using End = EntryResult::End;
  State& st = env_.st;
  // The FAT first: should a later write fail, the volume has lost clusters, never an entry whose
  // clusters its FAT calls free.
  if (const SectorResult r = writeback_.Zapis_FAT(); !r) {
    unknown = !r.nothing_written();
    return End::fat_failed;
  }
  place(run, alias, short_entry, edit);
  // A new name: the sector of its first long-name slot before the short entry's, so that a stop
  // between them leaves orphaned long-name pieces (which checkers remove), never a live entry
  // behind a 0x00 slot, where readers stop, nor the entry under its alias alone. A replacement in
  // the old entry's own slots: the short entry's sector first, the one write that switches the
  // file. Then what is left of the old entry.
  const bool in_old_slots = replaced_short >= 0 && replaced_short == run.short_slot;
  std::vector<std::uint32_t> order, written;
  const std::array<std::int32_t, 3> first_writes =
      in_old_slots ? std::array{run.short_slot, run.first, -1} : std::array{run.first, run.short_slot, replaced_short};
  for (const std::int32_t i : first_writes)
    if (i >= 0) order.push_back(static_cast<std::uint32_t>(i));
  for (const std::uint32_t i : edit.units()) order.push_back(i);
  const std::uint32_t short_unit = dir_write_unit(st, static_cast<std::uint32_t>(run.short_slot));
  for (const std::uint32_t i : order) {
    const std::uint32_t unit = dir_write_unit(st, i);
    if (std::find(written.begin(), written.end(), unit) != written.end()) continue;
    if (const SectorResult r = writeback_.Zapis_Katalgu(static_cast<std::int32_t>(i)); !r) {
      edit.undo_except(written);
      // The new short entry is on the volume once its sector is.
      if (std::find(written.begin(), written.end(), short_unit) != written.end()) return End::partly;
      unknown = !r.nothing_written();
      return End::dir_failed;
    }
    written.push_back(unit);
  }
  edit.commit();
  return End::made;
}

}  // namespace vem
