#include "fat/deletion.h"

#include <algorithm>
#include <bitset>
#include <map>
#include <string>

#include "base/bytes.h"
#include "fat/allocation.h"
#include "fat/dir_edit.h"
#include "fat/directory.h"
#include "fat/entry_names.h"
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

std::vector<std::uint16_t> live_chains(const DirView& dir) {
  std::vector<std::uint16_t> out;
  for (std::uint32_t i = 0; i < dir.count() && dir.first(i) != kEndMark; ++i) {
    if (dir.first(i) == kDeleted || dir.attr(i) == kAttrLfn) continue;
    if ((dir.attr(i) & (kAttrLabel | kAttrDir)) == kAttrLabel) continue;
    if (const std::uint16_t c = ld16(dir.entry(i) + dir_entry::cluster); c >= 2) out.push_back(c);
  }
  return out;
}

bool chain_shared(const State& st, std::uint32_t first, const std::vector<std::uint16_t>& owners) {
  // The doomed chain's clusters, then each owner's chain walked until it meets one of them. A
  // walk that reaches a cluster an earlier walk passed goes no further: the rest was seen, which
  // also ends loops.
  std::bitset<65536> doomed, walked;
  std::uint32_t c = first;
  for (std::uint32_t step = 0; step < kMaxChainSteps && in_volume(st, c) && !doomed.test(c); ++step) {
    doomed.set(c);
    c = fat_entry(st, c);
  }
  for (const std::uint16_t owner : owners)
    for (c = owner; in_volume(st, c) && !walked.test(c); c = fat_entry(st, c)) {
      if (doomed.test(c)) return true;
      walked.set(c);
    }
  return false;
}

std::vector<std::int32_t> half_done_renames(const DirView& dir) {
  // An entry's creation stamp: date, time, then hundredths.
  const auto made = [&](std::uint32_t i) {
    const std::uint8_t* e = dir.entry(i);
    return std::uint64_t{ld16(e + dir_entry::cdate)} << 24 | std::uint64_t{ld16(e + dir_entry::ctime)} << 8 |
           e[dir_entry::ctime_fine];
  };
  const auto alike = [&](std::uint32_t a, std::uint32_t b) {
    const std::uint8_t *x = dir.entry(a), *y = dir.entry(b);
    return x[dir_entry::attr] == y[dir_entry::attr] && ld32(x + dir_entry::size) == ld32(y + dir_entry::size) &&
           ld16(x + dir_entry::time) == ld16(y + dir_entry::time) && ld16(x + dir_entry::date) == ld16(y + dir_entry::date);
  };
  std::map<std::uint16_t, std::vector<std::uint32_t>> on_cluster;
  for (std::uint32_t i = 0; i < dir.count() && dir.first(i) != kEndMark; ++i) {
    const std::uint8_t a = dir.attr(i) & static_cast<std::uint8_t>(~kAttrArchive);
    if (dir.first(i) == kDeleted || dir.first(i) == kDot || (a != kAttrDir && a >= kAttrLabel)) continue;
    if (const std::uint16_t c = ld16(dir.entry(i) + dir_entry::cluster); c >= 2) on_cluster[c].push_back(i);
  }
  std::vector<std::int32_t> old;
  for (const auto& [cluster, entries] : on_cluster) {
    if (entries.size() < 2) continue;
    std::uint32_t newest = entries[0];
    for (const std::uint32_t i : entries)
      if (made(i) > made(newest)) newest = i;
    const bool told = std::all_of(entries.begin(), entries.end(), [&](std::uint32_t i) {
      return i == newest || (made(i) < made(newest) && alike(i, newest));
    });
    if (!told) continue;
    for (const std::uint32_t i : entries)
      if (i != newest) old.push_back(static_cast<std::int32_t>(i));
  }
  std::sort(old.begin(), old.end());
  return old;
}

namespace {

// Why an item was not deleted.
Reason why_not_removed(ItemResult r) {
  switch (r) {
    case ItemResult::not_found:
      return Reason(Why::not_found);
    case ItemResult::not_empty:
      return Reason(Why::dir_not_empty);
    case ItemResult::unreadable:
      return Reason(Why::dir_not_read_whole);
    case ItemResult::not_a_file:
      return Reason(Why::not_deletable);
    case ItemResult::latched:
      return Reason(Why::delete_latched);
    case ItemResult::failed:
      return Reason(Why::delete_write_failed);
    case ItemResult::unknown:
      return Reason(Why::delete_write_unknown);
    default:
      return {};
  }
}

}  // namespace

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
ItemResult Deletion::directory_state(std::uint16_t cluster) {
  State& st = env_.st;
  const std::uint8_t was_subdir = st.dir.In_subdir;
  const std::uint32_t current = st.dir.Clus_list[0];
  listed_again_ = true;
  const bool read = directory_.Read_dot_DIR(static_cast<std::uint16_t>(cluster - 2));
  const ItemResult state = !read || st.dir.Dir_cut != 0  ? ItemResult::unreadable
                           : lookup_.Szukaj_Pliki() != 0 ? ItemResult::not_empty
                                                         : ItemResult::done;
  const bool back =
      was_subdir == 1 ? directory_.Read_dot_DIR(static_cast<std::uint16_t>(current)) : directory_.Read_root_DIR();
  if (back) {
    st.dir.In_subdir = was_subdir;
    return state;
  }
  // Dir_buf still holds the directory examined (or what a failed read left): say so, and delete
  // nothing in it.
  if (read) st.dir.In_subdir = 1;
  return ItemResult::unreadable;
}

bool Deletion::finish_half_renames() {
  State& st = env_.st;
  if (st.sec.Fs_error || st.sec.Sec_error) return true;
  for (const std::int32_t i : half_done_renames(DirView::of(st))) {
    // The name as other systems show it (UTF-8), shown as it is.
    const std::string name = entry_name(DirView::of(st), static_cast<std::uint32_t>(i)).utf8;
    bool whole = false;
    if (erase_entry(plan_removal(DirView::of(st), i), whole) != ItemResult::done) return false;
    env_.outcome.notes.push_back(Reason(Why::half_rename_finished, {pc(name)}));
  }
  return true;
}

ItemResult Deletion::removable(const Removal& plan) {
  switch (plan.kind) {
    case Removal::Kind::file:
      return ItemResult::done;
    case Removal::Kind::refused:
      return ItemResult::not_a_file;
    case Removal::Kind::directory:
      break;
  }
  // The ".." of a first-level directory points at the root (cluster 0).
  if (plan.cluster < 2) return ItemResult::not_a_file;
  return directory_state(plan.cluster);
}

bool Deletion::free_unshared_chain(std::uint32_t first, bool stop_at_free_link,
                                   const std::vector<std::uint16_t>& elsewhere) {
  std::vector<std::uint16_t> owners = live_chains(DirView::of(env_.st));
  owners.insert(owners.end(), elsewhere.begin(), elsewhere.end());
  if (chain_shared(env_.st, first, owners)) return false;
  free_chain(first, stop_at_free_link);
  return true;
}

// The entry an item stands for: its own slot while that holds its entry, else the one the
// lookup finds by the item's name.
std::int32_t Deletion::entry_of(const DirItem& item) {
  const State& st = env_.st;
  if (item.slot < 0) return lookup_.Szukaj_Plik(item.name).index;
  const auto slot = static_cast<std::uint32_t>(item.slot);
  const bool held = slot < st.dir.Dir_count && same_bytes(st.Dir_buf.data() + slot * kEntry, item.entry.data(), kEntry);
  return held ? item.slot : -1;
}

ItemResult Deletion::remove(const DirItem& item, const std::vector<std::uint16_t>& elsewhere) {
  State& st = env_.st;
  const std::int32_t i = entry_of(item);
  if (i < 0) return ItemResult::not_found;
  // While a latch is set Fat_buf and Dir_buf may already differ from the volume: a chain freed
  // here would be taken by the next copy while the volume's entry still owns it.
  if (st.sec.Fs_error || st.sec.Sec_error) return ItemResult::latched;
  Removal plan = plan_removal(DirView::of(st), i);
  const ItemResult may = removable(plan);
  if (may != ItemResult::done) return may;
  if (plan.kind == Removal::Kind::directory) plan = plan_removal(DirView::of(st), i);  // the list was read again

  st.Entry_block[kDirEntryAt + dir_entry::name] = kDeleted;
  bool whole = false;
  const ItemResult erased = erase_entry(plan, whole);
  if (erased != ItemResult::done) return erased;
  if (!whole) return ItemResult::done;  // its chain stays taken (lost clusters at worst)
  // Another entry on the same clusters (a rename a stop left half done) keeps them.
  chain_kept_ = !free_unshared_chain(plan.cluster, plan.kind == Removal::Kind::file, elsewhere);
  if (plan.kind == Removal::Kind::directory) st.Txt_buf[0] = 0;
  return ItemResult::done;
}

ItemResult Deletion::erase_entry(const Removal& plan, bool& whole) {
  State& st = env_.st;
  whole = false;
  const std::int32_t i = plan.index;
  DirEdit edit(st);
  for (std::int32_t j = plan.first; j <= i; ++j) edit.entry(static_cast<std::uint32_t>(j))[dir_entry::name] = kDeleted;
  // The short entry's sector first: a stop between the two writes then leaves pieces of a long
  // name that no entry owns (checkers remove them) and a chain nothing owns, never the file
  // under its 8.3 name alone, which would be neither the old state nor the new one.
  if (const SectorResult r = writeback_.Zapis_Katalgu(i); !r) {
    edit.undo();  // the entry and its chain stay, in memory as on the volume
    return r.nothing_written() ? ItemResult::failed : ItemResult::unknown;
  }
  const std::uint32_t short_unit = dir_write_unit(st, static_cast<std::uint32_t>(i));
  if (dir_write_unit(st, static_cast<std::uint32_t>(plan.first)) != short_unit) {
    if (!writeback_.Zapis_Katalgu(plan.first)) {
      // The file is gone from the volume; its long-name pieces may stay.
      edit.commit();
      return ItemResult::done;
    }
  }
  edit.commit();
  whole = true;
  return ItemResult::done;
}

int Deletion::Mazanie_Pliku(std::string_view name) {
  chain_kept_ = false;
  return remove(item_named({}, std::string(name)), {}) == ItemResult::done ? 1 : 0;
}

Deletions Deletion::delete_entries(const std::vector<std::string>& names,
                                   const std::vector<std::uint16_t>& elsewhere) {
  std::vector<DirItem> items;
  for (const std::string& name : names) items.push_back(item_named({}, name));
  return delete_entries(items, elsewhere);
}

Deletions Deletion::delete_entries(const std::vector<DirItem>& items, const std::vector<std::uint16_t>& elsewhere) {
  State& st = env_.st;
  Outcome& o = env_.outcome;
  Deletions done;
  int& deleted = done.deleted;
  if (st.sec.Fs_error) env_.ui.message(Reason(Why::clusters_ran_out).text());
  const std::size_t first = o.items.size();
  listed_again_ = false;
  for (const DirItem& entry : items) {
    const std::string& name = entry.name;
    st.pc.Item_name = name;
    chain_kept_ = false;
    const ItemResult result = remove(entry, elsewhere);
    deleted += result == ItemResult::done ? 1 : 0;
    ItemReport item{name, {}, result, why_not_removed(result), false, false};
    if (chain_kept_) item.why = Reason(Why::chain_kept);
    done.items.push_back(item);
    o.items.push_back(std::move(item));
    // Reading a directory to check it lists the current one again, without a selection: the
    // items behind it are not examined.
    if (listed_again_) break;
  }
  o.asked = items.size();
  o.done = static_cast<std::uint64_t>(deleted);
  for (std::size_t i = first; i < o.items.size(); ++i)
    if (o.items[i].result != ItemResult::done) o.fail(Reason(Why::item_failed, {w(o.items[i].item)}, o.items[i].why));
  // A rename a stop left half done here is finished too; it frees nothing.
  const std::size_t notes = o.notes.size();
  if (!finish_half_renames()) o.fail(Reason(Why::dir_write_failed));
  if (deleted == 0) {
    if (o.notes.size() > notes) directory_.Reread_dir();
    return done;
  }
  if (!writeback_.Zapis_FAT()) {
    done.fat_written = false;
    o.fail(Reason(Why::fat_not_written_space_taken));
  }
  directory_.Reread_dir();
  return done;
}

void Deletion::Button10Click() {
  FormModel& form = env_.form;
  std::vector<std::string> names;
  for (int pos = 0; pos < form.item_count(ctl::ListBox1); ++pos)
    if (form.selected(ctl::ListBox1, pos)) names.push_back(list_item_name(form.item(ctl::ListBox1, pos)));
  if (delete_entries(names).deleted > 0) form.set_text(ctl::Label21, free_kb_text(allocation_.free_kib()));
}

}  // namespace vem
