// The writes that put a new entry on the volume, once its data is there.

#include <algorithm>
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
  // The short entry's part first (for a replacement in the old slots this one write is the
  // switch), then the long-name entries' part, then what is left of the old entry: a stop
  // between them leaves the entry under its alias, never orphaned long-name entries.
  std::vector<std::uint32_t> order, written;
  for (const std::int32_t i : {run.short_slot, run.first, replaced_short})
    if (i >= 0) order.push_back(static_cast<std::uint32_t>(i));
  for (const std::uint32_t i : edit.units()) order.push_back(i);
  for (const std::uint32_t i : order) {
    const std::uint32_t unit = dir_write_unit(st, i);
    if (std::find(written.begin(), written.end(), unit) != written.end()) continue;
    if (const SectorResult r = writeback_.Zapis_Katalgu(static_cast<std::int32_t>(i)); !r) {
      edit.undo_except(written);
      if (!written.empty()) return End::partly;  // the new short entry is on the volume
      unknown = !r.nothing_written();
      return End::dir_failed;
    }
    written.push_back(unit);
  }
  edit.commit();
  return End::made;
}

}  // namespace vem
