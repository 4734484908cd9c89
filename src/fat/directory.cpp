#include "fat/directory.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "base/bytes.h"
#include "model/form_model.h"
#include "model/outcome.h"
#include "model/state.h"
#include "records/first_sectors.h"
#include "records/dir_entries.h"
#include "fat/names.h"
#include "fat/volume.h"
#include "fat/writeback.h"
#include "model/controls.h"

namespace vem {
namespace {

constexpr std::string_view kList = ctl::ListBox1;

}  // namespace

Directory::Directory(Env env, SectorTransfers& sectors, Names& names) : env_(env), sectors_(sectors), names_(names) {}

bool Directory::Read_root_DIR() {
  State& st = env_.st;
  failure_ = Reason(Why::no_volume);
  if (!volume_usable(st)) return false;
  const std::uint32_t secs = std::min<std::uint32_t>(st.vol.Root_secs, kDirBufSectors);
  if (const SectorResult r = read_checked(st, sectors_, st.vol.Root_start, st.vol.Root_start + secs - 1); !r) {
    failure_ = Reason(Why::dir_not_read, {}, Reason(r.why));
    return false;
  }
  failure_ = {};
  std::memcpy(st.Dir_buf.data(), st.Sec_buf.data(), secs * kSector);
  st.dir.Dir_cut = 0;  // the root has its fixed size, read whole
  st.dir.Dir_more = 0;
  cut_ = {};
  dir_sectors_forgotten(st);
  for (std::uint32_t s = 0; s < secs; ++s) dir_sector_known(st, s, st.vol.Root_start + s);
  const std::int32_t entries = lds16(st.Boot_sec.data() + boot_sec::root_entries);
  st.dir.Dir_count =
      static_cast<std::uint32_t>(std::clamp<std::int32_t>(entries, 0, static_cast<std::int32_t>(secs * 16)));
  list_pass(true);
  return true;
}

bool Directory::read_cluster(std::uint32_t cluster, std::size_t offset) {
  State& st = env_.st;
  const std::uint32_t first = cluster_lba(st, cluster);
  if (const SectorResult r = read_checked(st, sectors_, first, first + st.vol.Sec_per_clus - 1); !r) {
    failure_ = Reason(Why::dir_not_read, {}, Reason(r.why));
    return false;
  }
  std::memcpy(st.Dir_buf.data() + offset, st.Sec_buf.data(), std::size_t{st.vol.Sec_per_clus} * kSector);
  if (offset == 0) dir_sectors_forgotten(st);  // a new directory comes in
  const auto sector = static_cast<std::uint32_t>(offset / kSector);
  for (std::uint32_t k = 0; k < st.vol.Sec_per_clus; ++k) dir_sector_known(st, sector + k, first + k);
  return true;
}

bool Directory::Read_dot_DIR(std::uint16_t cluster_index) {
  State& st = env_.st;
  failure_ = Reason(Why::no_volume);
  if (!volume_usable(st)) return false;
  std::uint32_t c = cluster_index + 2u;
  if (!in_volume(st, c)) {
    failure_ = Reason(Why::dir_cluster_off_volume);
    env_.form.set_text(ctl::Label1, failure_.text());
    env_.outcome.fail(failure_);
    return false;
  }
  if (!read_cluster(c, 0)) return false;
  st.dir.Dir_cut = 0;
  st.dir.Dir_more = 0;
  const std::uint32_t spc = st.vol.Sec_per_clus;
  st.dir.Clus_list.fill(0xFFFF);
  st.dir.Clus_list[0] = cluster_index;
  std::uint32_t held = spc;
  std::size_t k = 0;
  // A damaged FAT must not make the walk loop or leave the volume; the walk stops at the first
  // such link and at the first cluster Dir_buf has no room for, and says so.
  std::bitset<65536> seen;
  seen.set(c);
  Why cut = Why::none;
  for (std::uint32_t step = 0; step < kMaxChainSteps; ++step) {
    const std::uint32_t next = fat_entry(st, c);
    if (next >= kChainEnd) break;
    // A cluster the FAT calls free (or reserved) is no end: it may be handed to a new file.
    if (next < 2 || !in_volume(st, next) || seen.test(next)) {
      cut = Why::dir_chain_bad;
      break;
    }
    if (held + spc > kDirBufSectors || k + 1 >= st.dir.Clus_list.size()) {
      cut = Why::dir_cut;
      st.dir.Dir_more = 1;
      break;
    }
    // A failed read keeps the clusters read so far: Dir_buf and Clus_list agree on them.
    if (!read_cluster(next, std::size_t{held} * kSector)) {
      st.dir.Dir_cut = 1;
      break;
    }
    seen.set(next);
    c = next;
    st.dir.Clus_list[++k] = c - 2;
    held += spc;
  }
  if (const Why unsound = unsound_start(cluster_index); unsound != Why::none) {
    if (cut == Why::none) cut = unsound;
    st.dir.Dir_more = 0;
  }
  cut_ = Reason(cut);
  if (cut_) st.dir.Dir_cut = 1;
  st.dir.Dir_count = held * 16;
  list_pass(false);
  if (cut_) env_.form.set_text(ctl::Label1, cut_.text());
  failure_ = {};  // a cluster that failed after the first cuts the directory, as Dir_cut says
  return true;
}

// Why the directory just read into the start of Dir_buf is not the one its entry names: its "."
// is not itself, its ".." is missing or not the directory it was entered from. none when sound.
Why Directory::unsound_start(std::uint32_t cluster_index) const {
  const State& st = env_.st;
  const std::uint8_t* dot = st.Dir_buf.data();
  const std::uint8_t* up = dot + kEntry;
  const auto is = [](const std::uint8_t* e, const char* name11) {
    return std::memcmp(e + dir_entry::name, name11, dir_entry::short_len) == 0 && (e[dir_entry::attr] & kAttrDir);
  };
  if (!is(dot, ".          ") || ld16(dot + dir_entry::cluster) != cluster_index + 2 || !is(up, "..         "))
    return Why::dir_dots_bad;
  if (st.dir.Up_of == cluster_index && ld16(up + dir_entry::cluster) != st.dir.Up_cluster)
    return Why::dir_dotdot_bad;
  return Why::none;
}

bool Directory::Reread_dir() {
  State& st = env_.st;
  return st.dir.In_subdir == 1 ? Read_dot_DIR(static_cast<std::uint16_t>(st.dir.Clus_list[0])) : Read_root_DIR();
}

void Directory::list_pass(bool root) {
  publish(list_directory(DirView::of(env_.st), root));
  directories_first();
}

// The items into the list, and the pass's end into the shared state as a pass over Dir_buf
// leaves it.
void Directory::publish(const DirListing& listing) {
  State& st = env_.st;
  FormModel& form = env_.form;
  form.clear_items(kList);
  form.add_items(kList, listing.items);
  names_.publish(listing.gather);
  notes_ = listing.notes;
  if (listing.last >= 0) examine_entry(st, static_cast<std::size_t>(listing.last));
}

void Directory::directories_first() {
  FormModel& form = env_.form;
  const int count = form.item_count(kList);
  int d = 0;
  for (int j = 0; j < count; ++j) {
    const std::string item = form.item(kList, j);
    if (item.empty() || item.back() != '>') continue;
    if (j == d++) continue;  // in its place already: the window sees no item come and go
    form.delete_item(kList, j);
    form.insert_item(kList, d - 1, item);
  }
}

}  // namespace vem
