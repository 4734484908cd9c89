#include "fat/make_dir.h"

#include <cstring>
#include <string>

#include "base/bytes.h"
#include "base/clock.h"
#include "model/form_model.h"
#include "model/handlers.h"
#include "model/state.h"
#include "model/ui.h"
#include "fat/allocation.h"
#include "fat/dir_growth.h"
#include "fat/directory.h"
#include "records/dir_entries.h"
#include "fat/lookup.h"
#include "fat/new_names.h"
#include "fat/volume.h"
#include "fat/writeback.h"
#include "model/controls.h"

namespace vem {

MakeDir::MakeDir(Env env, SectorTransfers& sectors, Directory& directory, Lookup& lookup, NewNames& new_names,
                 Writeback& writeback, Allocation& allocation)
    : env_(env),
      sectors_(sectors),
      directory_(directory),
      lookup_(lookup),
      new_names_(new_names),
      writeback_(writeback),
      allocation_(allocation),
      clock_(local_now) {}

void MakeDir::register_handlers(HandlerTable& table) {
  table.add(ctl::Button11Click, [this] { Button11Click(); });
}

// The new cluster in Sec_buf: "." (the new directory) and ".." (its parent; 0 for the root),
// copies of the new entry, then zeros.
void MakeDir::build_cluster(const std::uint8_t* entry, std::uint16_t cluster) {
  State& st = env_.st;
  std::memset(st.Sec_buf.data(), 0, std::size_t{st.vol.Sec_per_clus} * kSector);
  std::uint8_t* dot = st.Sec_buf.data();
  std::uint8_t* dotdot = dot + kEntry;
  std::memcpy(dot, entry, kEntry);
  std::memcpy(dot + dir_entry::name, ".          ", dir_entry::short_len);
  st16(dot + dir_entry::cluster, cluster);
  std::memcpy(dotdot, entry, kEntry);
  std::memcpy(dotdot + dir_entry::name, "..         ", dir_entry::short_len);
  st16(dotdot + dir_entry::cluster, st.dir.In_subdir == 1 ? (st.dir.Clus_list[0] & 0xFFFF) + 2 : 0);
}

// Steps 4 to 10: false when nothing was made, or when the handler is to stop at once (a failed
// write of the new cluster).
bool MakeDir::make(const std::string& name) {
  State& st = env_.st;
  const auto alias = new_names_.prepare(name);
  if (!alias) {
    env_.ui.message(name + " - brak wolnej nazwy 8.3 !");
    return true;
  }
  dos_stamp(clock_(), st.names.Dos_time, st.names.Dos_date);
  const SlotRun run = room_for_name(env_, lookup_, writeback_, sectors_, st.names.Lfn_count);
  if (!run.ok) return true;
  new_names_.place_long_entries(run, *alias);

  std::uint8_t* e = st.Entry_block.data() + kDirEntryAt;
  std::memset(e, 0, kEntry);
  std::memcpy(e + dir_entry::name, alias_short_name(*alias).data(), dir_entry::short_len);
  e[dir_entry::attr] = kAttrDir;
  st16(e + dir_entry::time, st.names.Dos_time);
  st16(e + dir_entry::date, st.names.Dos_date);
  const std::uint16_t c = allocation_.Szukaj_wolny_klauster(2);
  st.dir.Ent_cluster = c;
  if (c <= 1) return true;

  set_fat_entry(st, c, 0xFFFF);
  st16(e + dir_entry::cluster, c);
  std::memcpy(st.Dir_buf.data() + static_cast<std::size_t>(run.short_slot) * kEntry, e, kEntry);
  writeback_.Zapis_Katalgu(run.short_slot);
  if (run.short_slot != run.first) writeback_.Zapis_Katalgu(run.first);

  build_cluster(e, c);
  const std::uint32_t first = cluster_lba(st, c);
  if (!write_checked(st, sectors_, first, first + st.vol.Sec_per_clus - 1)) return false;
  writeback_.Zapis_FAT();
  return true;
}

void MakeDir::Button11Click() {
  State& st = env_.st;
  const std::string name = env_.form.text(ctl::Edit12);
  st.pc.Item_name = name;
  st.names.Exist_idx = lookup_.Szukaj_Plik(name);
  if (st.names.Exist_idx >= 0 || lookup_.Szukaj_Plik_83(name) >= 0) env_.ui.message(name + " istnieje !");
  // Without a mounted volume there is nothing to make a directory in, nor to read again.
  if (st.sec.Drive_secs == 0 || st.vol.Vol_mounted == 0 || !volume_usable(st)) return;
  if (st.names.Exist_idx < 0 && !make(name)) return;
  directory_.Reread_dir();
  allocation_.Show_free_kb();
  st.Txt_buf[0] = 0;
}

}  // namespace vem
