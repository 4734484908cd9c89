#include "fat/deletion.h"

#include <bitset>
#include <string>

#include "fat/allocation.h"
#include "fat/dir_edit.h"
#include "fat/directory.h"
#include "fat/lookup.h"
#include "fat/volume.h"
#include "fat/writeback.h"
#include "model/controls.h"
#include "model/form_model.h"
#include "model/handlers.h"
#include "model/outcome.h"
#include "model/state.h"
#include "model/ui.h"
#include "records/dir_entries.h"

namespace vem {

Removal plan_removal(const DirView& dir, std::int32_t index) {
  Removal r;
  r.index = r.first = index;
  const std::uint8_t* e = dir.entry(static_cast<std::size_t>(index));
  r.cluster = ld16(e + dir_entry::cluster);
  const std::uint8_t a = e[dir_entry::attr] & static_cast<std::uint8_t>(~kAttrArchive);
  if (a < kAttrLabel && e[dir_entry::name] != kDot) r.kind = Removal::Kind::file;
  if (a == kAttrDir) r.kind = Removal::Kind::directory;
  // All directly preceding long-name entries go with it, whatever their order bytes.
  while (r.first >= 1 && dir.attr(static_cast<std::size_t>(r.first - 1)) == kAttrLfn) --r.first;
  return r;
}

const char* removed_text(Removed r) {
  switch (r) {
    case Removed::deleted:
      return "deleted";
    case Removed::not_found:
      return "not found";
    case Removed::not_empty:
      return "not deleted: the directory is not empty";
    case Removed::unreadable:
      return "not deleted: the directory could not be read whole";
    case Removed::not_a_file:
      return "not deleted: not a file or directory";
    case Removed::latched:
      return "not deleted: the volume must be read again first";
    case Removed::failed:
      return "not deleted: the directory write failed";
    case Removed::unknown:
      return "unknown: the recorder stopped answering while the directory was written";
  }
  return "";
}

Deletion::Deletion(Env env, Directory& directory, Lookup& lookup, Writeback& writeback, Allocation& allocation)
    : env_(env), directory_(directory), lookup_(lookup), writeback_(writeback), allocation_(allocation) {}

void Deletion::register_handlers(HandlerTable& table) {
  table.add(ctl::Button10Click, [this] { Button10Click(); });
}

// A damaged chain is followed no further than the volume and never round a loop.
void Deletion::free_chain(std::uint32_t first, bool stop_at_free_link) {
  State& st = env_.st;
  std::bitset<65536> seen;
  std::uint32_t c = first;
  for (std::uint32_t step = 0; step < kMaxChainSteps && in_volume(st, c) && !seen.test(c); ++step) {
    seen.set(c);
    const std::uint32_t next = fat_entry(st, c);
    if (stop_at_free_link && next < 2) return;
    set_fat_entry(st, c, 0);
    if (next >= kChainEnd) return;
    c = next;
  }
}

// Reads the directory of first cluster `cluster`, counts its used entries and reads the current
// directory again. A directory that cannot be read whole is never deleted.
Removed Deletion::directory_state(std::uint16_t cluster) {
  State& st = env_.st;
  const std::uint8_t was_subdir = st.dir.In_subdir;
  const std::uint32_t current = st.dir.Clus_list[0];
  const bool read = directory_.Read_dot_DIR(static_cast<std::uint16_t>(cluster - 2));
  const Removed state = !read || st.dir.Dir_cut != 0  ? Removed::unreadable
                        : lookup_.Szukaj_Pliki() != 0 ? Removed::not_empty
                                                      : Removed::deleted;
  const bool back =
      was_subdir == 1 ? directory_.Read_dot_DIR(static_cast<std::uint16_t>(current)) : directory_.Read_root_DIR();
  if (back) {
    st.dir.In_subdir = was_subdir;
    return state;
  }
  // Dir_buf still holds the directory examined (or what a failed read left): say so, and delete
  // nothing in it.
  if (read) st.dir.In_subdir = 1;
  return Removed::unreadable;
}

Removed Deletion::removable(const Removal& plan) {
  switch (plan.kind) {
    case Removal::Kind::file:
      return Removed::deleted;
    case Removal::Kind::refused:
      return Removed::not_a_file;
    case Removal::Kind::directory:
      break;
  }
  // The ".." of a first-level directory points at the root (cluster 0).
  if (plan.cluster < 2) return Removed::not_a_file;
  return directory_state(plan.cluster);
}

Removed Deletion::remove(std::string_view name) {
  State& st = env_.st;
  const std::int32_t i = lookup_.Szukaj_Plik(name);
  if (i < 0) return Removed::not_found;
  // While a latch is set Fat_buf and Dir_buf may already differ from the volume: a chain freed
  // here would be taken by the next copy while the volume's entry still owns it.
  if (st.sec.Fs_error || st.sec.Sec_error) return Removed::latched;
  Removal plan = plan_removal(DirView::of(st), i);
  const Removed may = removable(plan);
  if (may != Removed::deleted) return may;
  if (plan.kind == Removal::Kind::directory) plan = plan_removal(DirView::of(st), i);  // the list was read again

  DirEdit edit(st);
  st.Entry_block[kDirEntryAt + dir_entry::name] = kDeleted;
  for (std::int32_t j = plan.first; j <= i; ++j) edit.entry(static_cast<std::uint32_t>(j))[dir_entry::name] = kDeleted;
  // The short entry's sector first: a stop between the two writes then leaves pieces of a long
  // name that no entry owns (checkers remove them) and a chain nothing owns, never the file
  // under its 8.3 name alone, which would be neither the old state nor the new one.
  if (const SectorResult r = writeback_.Zapis_Katalgu(i); !r) {
    edit.undo();  // the entry and its chain stay, in memory as on the volume
    return r.nothing_written() ? Removed::failed : Removed::unknown;
  }
  const std::uint32_t short_unit = dir_write_unit(st, static_cast<std::uint32_t>(i));
  if (dir_write_unit(st, static_cast<std::uint32_t>(plan.first)) != short_unit) {
    if (!writeback_.Zapis_Katalgu(plan.first)) {
      // The file is gone from the volume; its chain stays taken (lost clusters at worst).
      edit.commit();
      return Removed::deleted;
    }
  }
  edit.commit();
  free_chain(plan.cluster, plan.kind == Removal::Kind::file);
  if (plan.kind == Removal::Kind::directory) st.Txt_buf[0] = 0;
  return Removed::deleted;
}

int Deletion::Mazanie_Pliku(std::string_view name) {
  last_ = remove(name);
  return last_ == Removed::deleted ? 1 : 0;
}

void Deletion::Button10Click() {
  State& st = env_.st;
  FormModel& form = env_.form;
  report_ = {};
  const auto count = static_cast<std::uint16_t>(form.item_count(ctl::ListBox1));
  int deleted = 0;
  if (st.sec.Fs_error) env_.ui.message("Ostatno zabraklo klaustrow - Odczytaj ponownie PCC/HDD !");
  for (int pos = 0; pos < count; ++pos) {
    if (!form.selected(ctl::ListBox1, pos)) continue;
    st.pc.Item_name = list_item_name(form.item(ctl::ListBox1, pos));
    deleted += Mazanie_Pliku(st.pc.Item_name);
    report_.items.push_back({st.pc.Item_name, last_});
  }
  Outcome& o = env_.outcome;
  o.asked = report_.items.size();
  o.done = static_cast<std::uint64_t>(deleted);
  for (const DeleteItem& item : report_.items)
    if (item.result != Removed::deleted) o.fail(item.name + ": " + removed_text(item.result));
  if (deleted == 0) return;
  if (!writeback_.Zapis_FAT()) {
    report_.fat_written = false;
    o.fail("the FAT write failed: the deleted files' space stays taken until the volume is read again");
  }
  directory_.Reread_dir();
  env_.form.set_text(ctl::Label21, free_kb_text(allocation_.free_kib()));
}

}  // namespace vem
