#include "fat/make_dir.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/bytes.h"
#include "base/clock.h"
#include "fat/allocation.h"
#include "fat/directory.h"
#include "fat/lookup.h"
#include "fat/new_entry.h"
#include "fat/new_names.h"
#include "fat/volume.h"
#include "fat/writeback.h"
#include "link/sector_transfers.h"
#include "model/controls.h"
#include "model/form_model.h"
#include "model/handlers.h"
#include "model/outcome.h"
#include "model/state.h"
#include "model/ui.h"
#include "records/dir_entries.h"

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
      entries_(env, sectors, lookup, new_names, writeback, allocation),
      clock_(local_now) {}

void MakeDir::register_handlers(HandlerTable& table) {
  table.add(ctl::Button11Click, [this] { Button11Click(); });
}

void build_dir_cluster(std::uint8_t* out, std::size_t size, const std::uint8_t* entry, std::uint16_t cluster,
                       std::uint16_t parent) {
  std::memset(out, 0, size);
  std::uint8_t* dot = out;
  std::uint8_t* dotdot = out + kEntry;
  std::memcpy(dot, entry, kEntry);
  std::memcpy(dot + dir_entry::name, ".          ", dir_entry::short_len);
  st16(dot + dir_entry::cluster, cluster);
  std::memcpy(dotdot, entry, kEntry);
  std::memcpy(dotdot + dir_entry::name, "..         ", dir_entry::short_len);
  st16(dotdot + dir_entry::cluster, parent);
}

namespace {

// Why a directory was not made, for the results that say no more than that.
Reason why_not_made(ItemResult result) {
  switch (result) {
    case ItemResult::done:
      return {};
    case ItemResult::no_volume:
      return Reason(Why::no_volume);
    case ItemResult::latched:
      return Reason(Why::volume_latched);
    case ItemResult::not_ready:
      return Reason(Why::drive_latched);
    case ItemResult::no_room:
      return Reason(Why::no_free_entry);
    case ItemResult::no_cluster:
      return Reason(Why::no_free_cluster);
    case ItemResult::unknown:
      return Reason(Why::entry_write_unknown);
    case ItemResult::unreadable:
      return Reason(Why::dir_read_in_part);
    default:
      return Reason(Why::not_made);
  }
}

}  // namespace

void MakeDir::finish(ItemReport& item, ItemResult result, Reason why) {
  item.result = result;
  item.why = why.empty() ? why_not_made(result) : std::move(why);
  env_.outcome.items.push_back(item);
  env_.outcome.asked = 1;
  env_.outcome.done = result == ItemResult::done ? 1 : 0;
  if (result != ItemResult::done) env_.outcome.fail(item.why);
}

bool MakeDir::make(const std::string& name, ItemReport& item) {
  using End = EntryResult::End;
  State& st = env_.st;
  const std::size_t bytes = std::size_t{st.vol.Sec_per_clus} * kSector;
  const std::uint16_t parent =
      st.dir.In_subdir == 1 ? static_cast<std::uint16_t>((st.dir.Clus_list[0] & 0xFFFF) + 2) : 0;
  // The payload is the new directory's first cluster, "." and "..".
  const EntryResult made =
      entries_.make({name, kAttrDir, 0, clock_(), nullptr}, [&](std::uint16_t first, const std::uint8_t* entry) {
        build_dir_cluster(st.Sec_buf.data(), bytes, entry, first, parent);
        const std::uint32_t lba = cluster_lba(st, first);
        return write_checked(st, sectors_, lba, lba + st.vol.Sec_per_clus - 1).ok();
      });
  switch (made.end) {
    case End::made:
    case End::partly:  // the directory is on the volume under its alias even when its long name is not
      finish(item, ItemResult::done);
      return true;
    case End::no_alias: {
      Reason why(Why::no_free_alias, {w(name)});
      env_.ui.message(why.text());
      finish(item, ItemResult::no_alias, std::move(why));
      return true;
    }
    case End::no_room:
      finish(item, ItemResult::no_room);
      return true;
    case End::no_cluster:
      finish(item, ItemResult::no_cluster);
      return true;
    case End::payload_failed:
      finish(item, ItemResult::failed);
      return false;
    case End::fat_failed:
      // Should the directory write fail, the cluster is lost, never owned by an entry that the
      // FAT calls free; in memory it is free again.
      set_fat_entry(st, made.cluster, 0);
      finish(item, ItemResult::failed);
      return true;
    case End::dir_failed:
      finish(item, made.unknown ? ItemResult::unknown : ItemResult::failed);
      return true;
  }
  return true;
}

MadeDir MakeDir::make_dir(const std::string& typed) {
  State& st = env_.st;
  // Five long-name pieces hold 64 characters: the name is cut before it is looked up, so that a
  // second MD of the same long name meets the first.
  std::string name = typed.substr(0, std::min(typed.size(), kNewNameMax));
  // Characters a long name may not hold never reach the volume.
  const bool renamed = make_long_name_safe(name);
  MadeDir made{{typed, name, ItemResult::not_attempted, {}, renamed, false}, true};
  ItemReport& item = made.item;
  st.pc.Item_name = name;
  // Long and short names share one namespace: the exact 8.3 form of an entry, or a name that
  // other systems would take for an entry's short name, is taken as much as a shown name.
  const bool exists = lookup_.Szukaj_Plik(name).found() || lookup_.Szukaj_Plik_83(typed) >= 0 ||
                      new_names_.is_short_name_taken(name);
  const Reason taken(Why::name_exists, {w(typed)});
  if (exists) env_.ui.message(taken.text());
  // Without a mounted volume there is nothing to make a directory in, nor to read again.
  if (st.sec.Drive_secs == 0 || st.vol.Vol_mounted == 0 || !volume_usable(st)) {
    finish(item, ItemResult::no_volume);
    made.listed_again = false;
    return made;
  }
  if (exists) {
    finish(item, ItemResult::exists, taken);
  } else if (st.sec.Fs_error) {
    // Fat_buf may hold what the volume does not (a DEL while the latch was set): a cluster taken
    // from it could belong to a live file.
    finish(item, ItemResult::latched);
  } else if (st.sec.Sec_error) {
    sectors_.Error_1();
    finish(item, ItemResult::not_ready);
  } else if (st.dir.Dir_cut) {
    // The name may live past the cut: a second entry of it would be made.
    finish(item, ItemResult::unreadable);
  } else if (!make(name, item)) {
    made.listed_again = false;
    return made;
  }
  directory_.Reread_dir();
  st.Txt_buf[0] = 0;
  return made;
}

void MakeDir::show(const ItemReport& item) {
  env_.form.set_text(ctl::Label21, free_kb_text(allocation_.free_kib()));
  // After the re-reading's own texts, so that it stays shown.
  if (item.renamed) env_.form.set_text(ctl::Label1, "Nazwa zmieniona: " + item.stored_as);
}

void MakeDir::Button11Click() {
  if (const MadeDir made = make_dir(env_.form.text(ctl::Edit12))) show(made.item);
}

}  // namespace vem
