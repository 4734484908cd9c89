#include "fat/deletion.h"

#include <bitset>
#include <string>

#include "model/form_model.h"
#include "model/handlers.h"
#include "model/state.h"
#include "model/ui.h"
#include "fat/allocation.h"
#include "fat/directory.h"
#include "records/dir_entries.h"
#include "fat/lookup.h"
#include "fat/volume.h"
#include "fat/writeback.h"
#include "model/controls.h"

namespace vem {

Deletion::Deletion(Env env, Directory& directory, Lookup& lookup, Writeback& writeback, Allocation& allocation)
    : env_(env), directory_(directory), lookup_(lookup), writeback_(writeback), allocation_(allocation) {}

void Deletion::register_handlers(HandlerTable& table) {
  table.add(ctl::Button10Click, [this] { Button10Click(); });
}

// Entry `index` and the long-name entries directly in front of it get 0xE5; the sectors that
// hold them are written back.
void Deletion::mark_deleted(std::int32_t index) {
  State& st = env_.st;
  st.Entry_block[kDirEntryAt + dir_entry::name] = kDeleted;
  st.Dir_buf[static_cast<std::size_t>(index) * kEntry] = kDeleted;
  std::int32_t j = index;
  while (j >= 1 && st.Dir_buf[static_cast<std::size_t>(j - 1) * kEntry + dir_entry::attr] == kAttrLfn) {
    st.Dir_buf[static_cast<std::size_t>(j - 1) * kEntry] = kDeleted;
    --j;
  }
  // The short entry's sector first: a stop between the two writes then leaves pieces of a long
  // name that no entry owns, never the file under its short name alone.
  writeback_.Zapis_Katalgu(index);
  if (j < index) writeback_.Zapis_Katalgu(j);
}

// Sets the chain from `first` free in Fat_buf. A file's walk stops at a link below 2 and leaves
// it; a directory's frees it. A damaged chain is followed no further than the volume and never
// round a loop.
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
// directory again. A directory that cannot be read whole counts as not empty.
bool Deletion::directory_is_empty(std::uint16_t cluster) {
  State& st = env_.st;
  const std::uint8_t was_subdir = st.dir.In_subdir;
  const std::uint32_t current = st.dir.Clus_list[0];
  const bool read = directory_.Read_dot_DIR(static_cast<std::uint16_t>(cluster - 2));
  const bool empty = read && st.dir.Dir_cut == 0 && lookup_.Szukaj_Pliki() == 0;
  const bool back =
      was_subdir == 1 ? directory_.Read_dot_DIR(static_cast<std::uint16_t>(current)) : directory_.Read_root_DIR();
  if (back) {
    st.dir.In_subdir = was_subdir;
    return empty;
  }
  // Dir_buf still holds the directory examined (or what a failed read left): say so, and delete
  // nothing in it.
  if (read) st.dir.In_subdir = 1;
  return false;
}

int Deletion::Mazanie_Pliku(std::string_view name) {
  State& st = env_.st;
  const std::int32_t i = lookup_.Szukaj_Plik(name);
  if (i < 0) return 0;
  const std::uint8_t a = st.dir.Ent_attr & static_cast<std::uint8_t>(~kAttrArchive);
  const std::uint16_t cluster = st.dir.Ent_cluster;
  if (a < kAttrLabel && st.Entry_block[kDirEntryAt + dir_entry::name] != kDot) {
    mark_deleted(i);
    if (cluster >= 2) free_chain(cluster, true);
    return 1;
  }
  if (a == kAttrDir) {
    if (cluster < 2 || !directory_is_empty(cluster)) return 0;
    mark_deleted(i);
    free_chain(cluster, false);
    st.Txt_buf[0] = 0;
    return 1;
  }
  return 0;
}

void Deletion::Button10Click() {
  State& st = env_.st;
  FormModel& form = env_.form;
  const auto count = static_cast<std::uint16_t>(form.item_count(ctl::ListBox1));
  int deleted = 0;
  if (st.sec.Fs_error) env_.ui.message("Ostatno zabraklo klaustrow - Odczytaj ponownie PCC/HDD !");
  for (int pos = 0; pos < count; ++pos) {
    if (!form.selected(ctl::ListBox1, pos)) continue;
    st.pc.Item_name = list_item_name(form.item(ctl::ListBox1, pos));
    deleted += Mazanie_Pliku(st.pc.Item_name);
  }
  if (deleted == 0) return;
  writeback_.Zapis_FAT();
  directory_.Reread_dir();
  allocation_.Show_free_kb();
}

}  // namespace vem
