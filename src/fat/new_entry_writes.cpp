// The writes that put a new entry on the volume, once its data is there.

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "fat/dir_edit.h"
#include "fat/lookup.h"
#include "fat/new_entry.h"
#include "fat/new_names.h"
#include "fat/writeback.h"
#include "model/state.h"
#include "records/dir_entries.h"

namespace vem {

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
  new_names_.place_long_entries(run, alias, edit);
  std::memcpy(edit.entry(static_cast<std::uint32_t>(run.short_slot)), short_entry, kEntry);
  // A new name: the sector of its first long-name slot before the short entry's, so that a stop
  // between them leaves orphaned long-name pieces (which checkers remove), never a live entry
  // behind a 0x00 slot, where readers stop, nor the entry under its alias alone. A replacement in
  // the old entry's own slots: the short entry's sector first, the one write that switches the
  // file. Then what is left of the old entry.
  const bool in_old_slots = replaced_short >= 0 && replaced_short == run.short_slot;
  std::vector<std::uint32_t> order, written;
  const std::array<std::int32_t, 3> first_writes = in_old_slots ? std::array{run.short_slot, run.first, -1}
                                                                 : std::array{run.first, run.short_slot, replaced_short};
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
