#include "fat/rename.h"

#include <array>
#include <chrono>
#include <ctime>
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "base/cp1250.h"
#include "fat/deletion.h"
#include "fat/dir_view.h"
#include "fat/directory.h"
#include "fat/entry_names.h"
#include "fat/lookup.h"
#include "fat/names.h"
#include "fat/new_names.h"
#include "fat/writeback.h"
#include "model/outcome.h"
#include "model/state.h"
#include "records/dir_entries.h"

namespace vem {
namespace {

// The local time a packed time and date stand for, as dos_stamp packs it again.
std::tm unpacked(std::uint16_t time, std::uint16_t date) {
  std::tm t{};
  // Date 22639 is 44 * 512 + 3 * 32 + 15: tm_year 124, tm_mon 2, tm_mday 15, so 15 March 2024.
  t.tm_year = (date >> 9) + 80;
  t.tm_mon = ((date >> 5) & 15) - 1;
  t.tm_mday = date & 31;
  t.tm_hour = time >> 11;
  t.tm_min = (time >> 5) & 63;
  t.tm_sec = (time & 31) * 2;
  return t;
}

// Now as a creation stamp: hundredths (0..199 within the two seconds of the packed time), time, date.
std::array<std::uint8_t, 5> stamp_now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&secs, &local);
  std::uint32_t time = 0, date = 0;
  dos_stamp(local, time, date);
  std::array<std::uint8_t, 5> out{};
  out[0] = static_cast<std::uint8_t>(local.tm_sec % 2 * 100 + ms / 10);
  st16(out.data() + 1, time);
  st16(out.data() + 3, date);
  return out;
}

// The unknown flag counts only for an end without a case of its own; partly is unknown whatever
// the flag says.
ItemResult result_of(EntryResult::End end, bool unknown) {
  using End = EntryResult::End;
  switch (end) {
    case End::made:
      return ItemResult::done;
    case End::partly:
      return ItemResult::unknown;
    case End::no_alias:
      return ItemResult::no_alias;
    case End::no_room:
      return ItemResult::no_room;
    default:
      return unknown ? ItemResult::unknown : ItemResult::failed;
  }
}

std::string trimmed(std::string name) {
  Pomin_biale_znaki(name);
  return name;
}

// The name an entry listed as `listed` is shown under elsewhere: its long name, or its 8.3 name
// in the case of its flags (in the program's code page).
std::string shown_name(const std::string& listed, const std::uint8_t* entry) {
  return listed == short_form(entry) ? from_utf8(short_name_shown(entry)) : trimmed(listed);
}

}  // namespace

Rename::Rename(Env env, SectorTransfers& sectors, Directory& directory, Lookup& lookup, NewNames& new_names,
               Writeback& writeback, Allocation& allocation, Deletion& deletion)
    : env_(env),
      directory_(directory),
      lookup_(lookup),
      new_names_(new_names),
      writeback_(writeback),
      deletion_(deletion),
      entries_(env, sectors, lookup, new_names, writeback, allocation) {}

// Loads the directory whose first cluster is dir, 0 being the root. Read_dot_DIR takes the number
// less 2, so cluster 5 goes in as 3.
bool Rename::enter(std::uint16_t dir) {
  State& st = env_.st;
  const bool read =
      dir == 0 ? directory_.Read_root_DIR() : directory_.Read_dot_DIR(static_cast<std::uint16_t>(dir - 2));
  if (!read) return false;
  st.dir.In_subdir = dir == 0 ? 0 : 1;
  return dir == 0 || st.dir.Dir_cut == 0;  // a directory seen in part is not changed
}

std::int32_t Rename::find(const EntryPlace& from) {
  const std::int32_t i = lookup_.Szukaj_Plik(from.listed).index;
  if (i < 0 || ld16(env_.st.Dir_buf.data() + std::size_t(i) * kEntry + dir_entry::cluster) != from.cluster) return -1;
  return i;
}

namespace {

Reason why_not_moved(ItemResult result, const std::string& name) {
  switch (result) {
    case ItemResult::done:
      return {};
    case ItemResult::not_found:
      return Reason(Why::not_found);
    case ItemResult::exists:
      return Reason(Why::name_exists, {w(name)});
    case ItemResult::not_a_file:
      return Reason(Why::directory_stays);
    case ItemResult::latched:
      return Reason(Why::volume_latched);
    case ItemResult::no_alias:
      return Reason(Why::no_free_alias, {w(name)});
    case ItemResult::no_room:
      return Reason(Why::no_free_entry);
    case ItemResult::unknown:
      return Reason(Why::entry_write_unknown);
    default:
      return Reason(Why::not_renamed);
  }
}

}  // namespace

ItemResult Rename::move(const EntryPlace& from, std::uint16_t to_dir, const std::string& name) {
  const ItemResult result = moved(from, to_dir, name);
  Outcome& o = env_.outcome;
  o.items.push_back({from.listed, name, result, why_not_moved(result, name), false, false});
  o.asked = 1;
  o.done = result == ItemResult::done ? 1 : 0;
  if (result != ItemResult::done) o.fail(o.items.back().why);
  return result;
}

ItemResult Rename::moved(const EntryPlace& from, std::uint16_t to_dir, const std::string& name) {
  State& st = env_.st;
  if (st.sec.Fs_error || st.sec.Sec_error) return ItemResult::latched;
  if (!enter(from.dir)) return ItemResult::failed;
  const std::int32_t source = find(from);
  if (source < 0) return ItemResult::not_found;
  std::array<std::uint8_t, kEntry> old{};
  std::memcpy(old.data(), st.Dir_buf.data() + std::size_t(source) * kEntry, kEntry);
  const bool directory = (old[dir_entry::attr] & kAttrDir) != 0;
  if (directory && to_dir != from.dir) return ItemResult::not_a_file;
  if (to_dir != from.dir && !enter(to_dir)) return ItemResult::failed;

  // A file of the new name goes; anything else of it stays and the move is refused.
  // Its own name as it is shown changes nothing; in another case it is the entry's new name.
  const bool itself = to_dir == from.dir && lookup_.Szukaj_Plik(name).index == source;
  if (itself && trimmed(name) == shown_name(from.listed, old.data())) return ItemResult::done;
  const std::int32_t target = itself ? -1 : lookup_.Szukaj_Plik(name).index;
  // A name another entry has as its 8.3 name is taken, as other systems look names up; the
  // entry's own 8.3 name goes with it.
  const std::int32_t owner = target < 0 && !itself ? new_names_.short_name_owner(name) : -1;
  if (owner >= 0 && owner != source) return ItemResult::exists;
  Removal replaced;
  if (target >= 0) {
    replaced = plan_removal(DirView::of(st), target);
    if (replaced.kind != Removal::Kind::file || directory) return ItemResult::exists;
  }
  NewEntry entry{name,
                 old[dir_entry::attr],
                 ld32(old.data() + dir_entry::size),
                 unpacked(ld16(old.data() + dir_entry::time), ld16(old.data() + dir_entry::date)),
                 target >= 0 ? &replaced : nullptr,
                 stamp_now()};
  const EntryResult made = entries_.make_for_chain(entry, from.cluster);
  if (made.end != EntryResult::End::made) return result_of(made.end, made.unknown);

  // The old entry, found again where it was; the entries of the directory left keep their
  // chains from the freeing below.
  const std::vector<std::uint16_t> left = to_dir != from.dir ? live_chains(DirView::of(st)) : std::vector<std::uint16_t>{};
  if (to_dir != from.dir && !enter(from.dir)) return ItemResult::unknown;
  if (std::memcmp(st.Dir_buf.data() + std::size_t(source) * kEntry, old.data(), kEntry) != 0)
    return ItemResult::unknown;
  bool whole = false;
  const ItemResult erased = deletion_.erase_entry(plan_removal(DirView::of(st), source), whole);
  if (erased != ItemResult::done) return ItemResult::unknown;
  // One left half done by an earlier stop in this directory goes with it.
  if (!deletion_.finish_half_renames()) return ItemResult::unknown;
  if (target >= 0 && replaced.cluster != from.cluster && deletion_.free_unshared_chain(replaced.cluster, true, left))
    if (!writeback_.Zapis_FAT()) return ItemResult::unknown;
  return ItemResult::done;
}

}  // namespace vem
