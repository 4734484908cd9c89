#include "exchange/copy_to_rec.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include "base/bytes.h"
#include "base/clock.h"
#include "base/cp1250.h"
#include "base/pc_path.h"
#include "exchange/derived_names.h"
#include "exchange/progress.h"
#include "fat/allocation.h"
#include "fat/deletion.h"
#include "fat/dir_search.h"
#include "fat/directory.h"
#include "fat/fat_load.h"
#include "fat/lookup.h"
#include "fat/names.h"
#include "fat/new_names.h"
#include "fat/volume.h"
#include "fat/writeback.h"
#include "link/sector_transfers.h"
#include "model/controls.h"
#include "model/form_model.h"
#include "model/outcome.h"
#include "model/state.h"
#include "model/ui.h"
#include "records/dir_entries.h"

namespace vem {
namespace {

constexpr std::uint64_t kMaxFatFile = 0xFFFFFFFFu;
// How far a group of files runs before its FAT and directory sectors go out: what a stop can
// leave unlisted.
constexpr std::uint64_t kCommitBytes = 4u << 20;
constexpr std::chrono::seconds kCommitTime{4};

// The PC file's local modification time, held to the years a directory entry can carry
// (1980..2107): an older or later time would wrap into a wrong date.
std::tm fat_time_of(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  if (local.tm_year < 1980 - 1900) return local_time(1980, 1, 1, 0, 0, 0);
  if (local.tm_year > 2107 - 1900) return local_time(2107, 12, 31, 23, 59, 58);
  return local;
}

}  // namespace

CopyToRecorder::CopyToRecorder(Env env, SectorTransfers& sectors, Directory& directory, Lookup& lookup,
                               NewNames& new_names, Deletion& deletion, Writeback& writeback, Allocation& allocation)
    : env_(env),
      sectors_(sectors),
      directory_(directory),
      new_names_(new_names),
      deletion_(deletion),
      writeback_(writeback),
      allocation_(allocation),
      entries_(env, sectors, lookup, new_names, writeback, allocation) {}

bool CopyToRecorder::put_files(const std::vector<std::string>& paths, Clash clash,
                               std::optional<std::uint64_t> total_bytes) {
  if (total_bytes) return put_counted(paths, *total_bytes, clash);
  std::uint64_t bytes = 0;
  for (const std::string& path : paths) {
    if (const PcEntry info = pc_kind(path); info.kind == PcKind::file) bytes += info.size;
  }
  return put_counted(paths, bytes, clash);
}

bool CopyToRecorder::put_counted(const std::vector<std::string>& paths, std::uint64_t total_bytes, Clash clash) {
  total_bytes_ = total_bytes;
  clash_ = clash;
  const bool listed_again = put(paths);
  // The items join the press's record; the files copied point at theirs.
  const std::size_t base = env_.outcome.items.size();
  for (CopiedFile& f : report_.files) f.item += base;
  for (ItemReport& item : items_) env_.outcome.items.push_back(std::move(item));
  items_.clear();
  return listed_again;
}

bool CopyToRecorder::put(const std::vector<std::string>& paths) {
  State& st = env_.st;
  report_ = {};
  items_.clear();
  if (!join_presses_) run_names_.clear();
  st.link.Abort_req = 0;
  // The latch was set by an earlier press: what memory holds may differ from the volume (a DEL
  // while it was set frees clusters the volume's entries still own), so the FAT and the
  // directory are read again before anything is written.
  const bool reload = st.sec.Fs_error != 0;
  st.sec.Fs_error = 0;
  env_.form.set_position(ctl::ProgressBar2, 0);
  written_ = 0;
  finished_ = 0;
  if (st.sec.Drive_secs == 0 || st.vol.Vol_mounted == 0 || paths.empty() || !volume_usable(st)) return false;
  // Each item as the PC list shows its file.
  for (const std::string& path : paths) items_.push_back({from_utf8(name_of(path)), {}, ItemResult::not_attempted, {}});
  env_.outcome.asked = items_.size();
  if (st.sec.Sec_error != 0) {
    // The drive reported not ready: nothing is written until it is read again.
    sectors_.Error_1();
    report_.stopped = true;
    env_.outcome.fail(Reason(Why::put_drive_not_ready_earlier));
    return false;
  }
  if (st.dir.Dir_cut != 0) {
    // A name past the cut would be taken for a new one: a second entry of it, or a second file
    // of one long name after Yes.
    for (ItemReport& item : items_) {
      ++report_.failed;
      item.result = ItemResult::unreadable;
      item.why = Reason(Why::put_dir_seen_in_part);
    }
    env_.outcome.fail(Reason(Why::put_dir_seen_in_part));
    return false;
  }
  if (reload && (!load_fat(st, sectors_) || !directory_.Reread_dir())) {
    report_.stopped = true;
    env_.outcome.fail(Reason(Why::put_volume_not_reread));
    return false;
  }
  // A rename a stop left half done in this directory is finished first: its old name would be
  // met as the name of a file to replace.
  if (!deletion_.finish_half_renames()) {
    report_.stopped = true;
    env_.outcome.fail(Reason(Why::put_half_rename_not_finished));
    return false;
  }
  // The names of the directory, kept up to date as entries are added and deleted, so that each
  // item's existence checks do not search the whole directory.
  index_.emplace(env_);
  entries_.open_group();
  group_.clear();
  since_commit_ = {0, std::chrono::steady_clock::now()};
  std::size_t next = 0;  // the next entry of items_
  while (next < items_.size() && st.sec.Fs_error == 0) {
    env_.ui.process_messages();  // ABORT takes effect here, between files
    const std::string& path = paths[next];
    ItemReport& item = items_[next++];
    if (st.link.Abort_req) {
      item.result = ItemResult::skipped;
      item.why = Reason(Why::copy_aborted);
      continue;
    }
    const Go go = copy_item(path, item);
    st.pc.In_file.close();
    if (go == Go::stop) {
      // A failed transfer: nothing more is written, not even the list's re-reading.
      report_.stopped = true;
      break;
    }
    if (go == Go::end_after_item) break;
    if (commit_due() && !commit_group()) break;
  }
  // What is whole goes on the volume at the end, after ABORT too; after a failed transfer the
  // files of the group stay unlisted.
  if (report_.stopped)
    abandon_group();
  else
    commit_group();
  entries_.close_group();
  // The latch is set by a directory without room as much as by a volume without clusters.
  const bool dir_full = next > 0 && items_[next - 1].result == ItemResult::no_room;
  const Why rest = !st.sec.Fs_error ? Why::put_not_attempted_stopped
                   : dir_full       ? Why::put_not_attempted_dir_full
                                    : Why::put_not_attempted_volume_full;
  for (std::size_t k = next; k < items_.size(); ++k) items_[k].why = Reason(rest);
  for (const ItemReport& item : items_) {
    if (item.result == ItemResult::done) ++env_.outcome.done;
    if (item.result != ItemResult::done && item.result != ItemResult::skipped) env_.outcome.fail(item.why);
  }
  if (report_.stopped) return false;
  directory_.Reread_dir();
  return true;
}

void CopyToRecorder::fail_item(ItemReport& out, Why why, const std::string& named) {
  if (!named.empty()) note(about_file(named, Reason(why)));
  ++report_.failed;
  out.result = ItemResult::failed;
  out.why = Reason(why);
}

CopyToRecorder::Go CopyToRecorder::copy_item(const std::string& path, ItemReport& out) {
  State& st = env_.st;
  const std::string item = out.item;
  env_.form.set_text(ctl::Label13, item);

  // The PC file is opened before any question: Yes must not replace the recorder's file with a
  // PC file that is gone.
  const PcEntry info = pc_kind(path);
  if (!st.pc.In_file.open(path, "rb") || info.kind == PcKind::none) {
    fail_item(out, Why::pc_file_unopenable, item);
    return Go::on;
  }
  const std::uint64_t size = st.pc.In_file.size();
  if (size > kMaxFatFile) {
    fail_item(out, Why::pc_file_too_large, item);
    return Go::on;
  }

  std::string name = item;
  Pomin_biale_znaki(name);
  if (name.size() > kNewNameMax) {
    // Five long-name pieces hold 64 characters: the name is cut before it is looked up, so that
    // the same file copied twice meets its own entry.
    name.resize(kNewNameMax);
    Pomin_biale_znaki(name);
    note(Reason(Why::copy_name_shortened, {w(name)}));
    out.renamed = true;
  }
  // Characters a long name may not hold never reach the volume.
  if (make_long_name_safe(name)) {
    note(Reason(Why::copy_name_changed, {w(name)}));
    out.renamed = true;
  }
  const std::optional<Settled> settled = settle_name(item, name, out);
  if (!settled) return Go::on;
  out.renamed = out.renamed || settled->renamed;

  // A replacement is written at once, in the order of its own: what the group holds goes first.
  if (settled->replaces >= 0 && !commit_group()) {
    fail_item(out, Why::put_files_before_unlisted);
    return Go::stop;
  }
  Removal old;
  if (settled->replaces >= 0) old = plan_removal(DirView::of(st), settled->replaces);
  const bool grouped = settled->replaces < 0;
  const bool replacing = settled->replaces >= 0;
  const Why no_cluster = replacing ? Why::put_volume_full_old_stays : Why::put_volume_full;
  // The data goes into the first cluster and the ones taken behind it, one by one.
  DataEnd data = DataEnd::done;
  const auto payload = [&](std::uint16_t first, const std::uint8_t*) {
    set_fat_entry(st, first, 0xFFFF);
    data = write_data(first, static_cast<std::uint32_t>(size), settled->name, grouped);
    if (data != DataEnd::done) release(first);
    return data == DataEnd::done;
  };
  const NewEntry entry{settled->name, 0x00, static_cast<std::uint32_t>(size), fat_time_of(info.modified),
                       settled->replaces >= 0 ? &old : nullptr};
  const EntryResult made =
      size == 0 && empty_without_cluster_ ? entries_.make_for_chain(entry, 0) : entries_.make(entry, payload);
  using End = EntryResult::End;
  switch (made.end) {
    case End::no_alias:
      fail_item(out, Why::put_no_free_alias, settled->name);
      return Go::on;
    case End::no_room:
      // Without long-name entries the directory simply has no free entry; with them Slot_run has
      // set Fs_error and the copy ends after this item.
      fail_item(out, Why::put_dir_full, settled->name);
      out.result = ItemResult::no_room;
      return Go::on;
    case End::no_cluster:
      fail_item(out, no_cluster, settled->name);
      return Go::on;
    case End::payload_failed:
      if (data == DataEnd::pc_read_failed) {  // the PC file changed since it was opened
        fail_item(out, Why::pc_file_unreadable, item);
        return Go::on;
      }
      if (data == DataEnd::aborted) {  // its clusters stay free: the file was never listed
        fail_item(out, Why::put_aborted_in_file);
        return Go::on;
      }
      if (data == DataEnd::volume_full) {
        fail_item(out, no_cluster, settled->name);
        return Go::end_after_item;
      }
      fail_item(out, replacing ? Why::put_data_write_failed_old_stays : Why::put_data_write_failed, settled->name);
      return Go::stop;
    case End::fat_failed:
    case End::dir_failed:
      ++report_.failed;
      out.result = made.unknown ? ItemResult::unknown : ItemResult::failed;
      out.why = Reason(made.unknown ? Why::put_entry_write_unknown : Why::put_entry_write_failed);
      return Go::stop;
    case End::made:
    case End::partly:
      break;
  }
  run_names_.push_back(settled->name);
  finished_ += size;
  show_progress(finished_);
  Waiting file{static_cast<std::size_t>(&out - items_.data()),
               path,
               settled->name,
               static_cast<std::uint32_t>(size),
               made.cluster,
               made.first_slot,
               made.short_slot};
  if (made.pending) {
    group_.push_back(std::move(file));
    since_commit_.bytes += size;
    return Go::on;
  }
  listed(file);
  keep_dir_sectors(old.first, old.index, report_.files.back());
  if (made.end == End::partly) {
    // The new entry stands, but so does the old one it was to replace: one name, two entries.
    damaged(out, Why::put_old_entry_stayed, settled->name);
    return Go::stop;
  }
  // The old chain goes only now; should this FAT write fail, its clusters are lost, not free. A
  // chain another entry still uses (a rename a stop left half done) stays taken.
  if (settled->replaces >= 0 && old.cluster >= 2) {
    if (!deletion_.free_unshared_chain(old.cluster, old.kind == Removal::Kind::file)) {
      out.why = Reason(Why::put_old_chain_shared);
      ++report_.copied;
      return Go::on;
    }
    if (!writeback_.Zapis_FAT()) {
      damaged(out, Why::put_old_chain_not_freed, settled->name);
      return Go::stop;
    }
  }
  ++report_.copied;
  return Go::on;
}

void CopyToRecorder::listed(const Waiting& file) {
  ItemReport& out = items_[file.item];
  out.result = ItemResult::done;
  out.stored_as = file.name;
  report_.files.push_back({file.name, file.path, file.cluster, file.size, file.item, {}});
  keep_dir_sectors(file.first_slot, file.short_slot, report_.files.back());
}

bool CopyToRecorder::commit_due() const {
  return entries_.group_pending() &&
         (since_commit_.bytes >= kCommitBytes || std::chrono::steady_clock::now() - since_commit_.start >= kCommitTime);
}

bool CopyToRecorder::commit_group() {
  State& st = env_.st;
  since_commit_ = {0, std::chrono::steady_clock::now()};
  if (!entries_.group_pending()) return true;
  // A shortage of room met by a later item holds back nothing of what is whole already.
  const std::uint8_t latch = st.sec.Fs_error;
  st.sec.Fs_error = 0;
  const GroupCommit done = entries_.commit();
  st.sec.Fs_error = static_cast<std::uint8_t>(st.sec.Fs_error | latch);
  for (std::size_t k = 0; k < group_.size() && k < done.entries.size(); ++k) {
    const GroupCommit::Entry& e = done.entries[k];
    if (e.listed) {
      listed(group_[k]);
      ++report_.copied;
    } else {
      not_listed(group_[k], e.unknown, e.unknown ? Why::put_entry_write_unknown : Why::put_not_listed);
    }
  }
  group_.clear();
  if (!done.result) {
    if (done.result.end == SectorResult::End::link_failed) sectors_.Error_1();
    report_.stopped = true;
  }
  return static_cast<bool>(done.result);
}

void CopyToRecorder::abandon_group() {
  for (const Waiting& file : group_) not_listed(file, false, Why::put_not_listed);
  group_.clear();
  sectors_.Drop_batch();  // nothing held for the files given up is written later
}

// A file whose data went out but whose entry did not: its clusters are free again unless the
// entry may be on the volume after all.
void CopyToRecorder::not_listed(const Waiting& file, bool unknown, Why why) {
  ItemReport& out = items_[file.item];
  ++report_.failed;
  out.result = unknown ? ItemResult::unknown : ItemResult::failed;
  out.why = Reason(why);
  if (!unknown) free_chain(file.cluster);
}

// The directory sectors of slots first..last as Dir_buf holds them now they are written: what
// the read-back expects of the drive. A later file of the press writing one of them again
// replaces it.
void CopyToRecorder::keep_dir_sectors(std::int32_t first, std::int32_t last, CopiedFile& file) {
  const State& st = env_.st;
  if (first < 0 || last < first) return;
  for (auto s = static_cast<std::uint32_t>(first) / 16; s <= static_cast<std::uint32_t>(last) / 16; ++s) {
    const std::uint32_t lba = st.written.Dir_lba[s];
    if (lba == 0) continue;
    auto kept = std::find_if(report_.dir_sectors.begin(), report_.dir_sectors.end(),
                             [&](const WrittenSector& w) { return w.lba == lba; });
    if (kept == report_.dir_sectors.end()) kept = report_.dir_sectors.insert(kept, WrittenSector{lba, {}});
    std::memcpy(kept->bytes.data(), st.Dir_buf.data() + std::size_t{s} * kSector, kSector);
    if (std::find(file.dir_lbas.begin(), file.dir_lbas.end(), lba) == file.dir_lbas.end()) file.dir_lbas.push_back(lba);
  }
}

void CopyToRecorder::damaged(ItemReport& out, Why why, const std::string& named) {
  note(about_file(named, Reason(why)));
  ++report_.failed;
  out.result = ItemResult::damaged;
  out.why = Reason(why);
}

bool CopyToRecorder::written_this_run(const std::string& name) const {
  return std::any_of(run_names_.begin(), run_names_.end(),
                     [&](const std::string& w) { return same_shown_name(w, name); });
}

std::int32_t CopyToRecorder::existing(const std::string& item, const std::string& name) {
  std::int32_t i = index_->find(item).index;
  if (i < 0) i = index_->find(name).index;
  // Other systems look a name up among the short names too.
  if (i < 0) i = new_names_.short_name_owner(name);
  return i;
}

std::optional<CopyToRecorder::Settled> CopyToRecorder::settle_name(const std::string& item, const std::string& name,
                                                                   ItemReport& out) {
  State& st = env_.st;
  std::string current = name;
  std::int32_t found = existing(item, name);
  int round = 0;
  bool renamed = false;
  while (found >= 0) {
    // A file this run has written is never replaced by a later one of the same run (two PC names
    // that became one recorder name): it gets a derived name without a question.
    const bool ours = written_this_run(current);
    const Clash a = ours ? Clash::rename : clash_for(current);
    if (a == Clash::skip) {
      ++report_.skipped;
      out.result = ItemResult::skipped;
      out.why = Reason(Why::put_name_exists_cancel);
      return std::nullopt;
    }
    if (a == Clash::overwrite) {
      // A directory that is not empty, or a volume label, is not replaced: a second entry of the
      // same name is never made.
      const Removal plan = plan_removal(DirView::of(st), found);
      if (deletion_.removable(plan) != ItemResult::done) {
        fail_item(out, Why::put_entry_unreplaceable, current);
        return std::nullopt;
      }
      // Checking a directory read it and the current one again: find the entry anew.
      return Settled{current, existing(current, current), renamed};
    }
    if (round == kDerivedNames) {
      fail_item(out, Why::put_no_free_derived_name, name);
      return std::nullopt;
    }
    current = derived_name(name, round++);
    renamed = true;
    found = index_->find(current).index;
    if (found < 0) found = new_names_.short_name_owner(current);
    if (found < 0 && written_this_run(current)) found = 0;  // taken by this run, though not listed
    if (found < 0 && ours) note(Reason(Why::copy_name_changed, {w(current)}));
  }
  return Settled{current, -1, renamed};
}

Clash CopyToRecorder::clash_for(const std::string& name) {
  if (clash_ != Clash::ask) return clash_;
  return clash_answered(env_.ui.ask_yes_no_cancel(name + w1250(" istnieje, NADPISAĆ ?"), "Overwrite"));
}

CopyToRecorder::DataEnd CopyToRecorder::write_data(std::uint32_t first, std::uint32_t size, const std::string& name,
                                                   bool hold) {
  State& st = env_.st;
  const std::uint32_t spc = st.vol.Sec_per_clus;
  const std::uint32_t cluster_bytes = spc * kSector;
  std::uint32_t cluster = first, remaining = size;
  env_.ui.file_progress(name, 0, size);
  while (remaining > cluster_bytes) {
    env_.ui.process_messages();  // ABORT and EXIT take effect inside a long file too
    if (st.link.Abort_req) return DataEnd::aborted;
    if (st.pc.In_file.read(st.Sec_buf.data(), cluster_bytes) != cluster_bytes) return DataEnd::pc_read_failed;
    written_ += cluster_bytes;
    if (!write_piece(cluster, spc, false)) return DataEnd::write_failed;
    const std::uint16_t next = allocation_.Szukaj_wolny_klauster(cluster);
    if (next == 0) {
      if (st.sec.Fs_error == 0) env_.ui.message("Brak wolnych klaustrow !");
      st.sec.Fs_error = 1;
      return DataEnd::volume_full;
    }
    set_fat_entry(st, next, 0xFFFF);
    set_fat_entry(st, cluster, next);
    cluster = next;
    remaining -= cluster_bytes;
    show_progress(written_);
    env_.ui.file_progress(name, size - remaining, size);
  }
  if (remaining == 0) return DataEnd::done;
  if (st.pc.In_file.read(st.Sec_buf.data(), remaining) != remaining) return DataEnd::pc_read_failed;
  written_ += remaining;
  // The last cluster up to the sector of the file's last byte, zeros behind it; the rest of the
  // cluster only where the next file's data joins it in the same chunk (the batch judges). Held
  // for the group, or flushed for a file written on its own.
  const std::uint32_t used = (remaining + kSector - 1) / kSector;
  std::memset(st.Sec_buf.data() + remaining, 0, std::size_t{used} * kSector - remaining);
  if (!write_piece(cluster, used, !hold)) return DataEnd::write_failed;
  if (hold) sectors_.allow_fill(spc - used);
  show_progress(written_);
  env_.ui.file_progress(name, size, size);
  return DataEnd::done;
}

bool CopyToRecorder::write_piece(std::uint32_t cluster, std::uint32_t sectors, bool final) {
  State& st = env_.st;
  st.sec.First_sec = cluster_lba(st, cluster);
  st.sec.Last_sec = st.sec.First_sec + sectors - 1;
  st.link.Link_error = 0;
  const SectorResult r = sectors_.Write_n_sec_B(final);
  if (r) return true;
  // A refusal of the recorder (NOT_ACK) or a timeout is a failed write as much as a drive that
  // is not ready; the latter has had its message from the sector layer.
  if (r.end == SectorResult::End::link_failed) sectors_.Error_1();
  return false;
}

// The clusters taken for a file that is not finished are free again, and what the batched
// write still holds of it is dropped: nothing is written into them later. What it holds of the
// files before it stays.
void CopyToRecorder::release(std::uint32_t first) {
  State& st = env_.st;
  free_chain(first);
  // The batch is one run of sectors and the file's are its end: from its first cluster on, or
  // all of it when the file's data started it again.
  SectorState& b = st.sec;
  const std::uint32_t from = cluster_lba(st, first);
  if (!b.Batch_open || from > b.Batch_last) return;
  if (from <= b.Batch_first) {
    sectors_.Drop_batch();
    return;
  }
  b.Batch_last = from - 1;
  b.Batch_count = b.Batch_last - b.Batch_first + 1;
}

void CopyToRecorder::free_chain(std::uint32_t first) {
  State& st = env_.st;
  std::uint32_t c = first;
  for (std::size_t step = 0; step < kFatEntries && in_volume(st, c); ++step) {
    const std::uint32_t next = fat_entry(st, c);
    set_fat_entry(st, c, 0);
    if (next < 2 || next >= kChainEnd) break;
    c = next;
  }
}

// The press's size is 100 %; while it is 0 the bar stays.
void CopyToRecorder::show_progress(std::uint64_t done) {
  const std::uint64_t total = total_bytes_;
  if (total != 0) env_.form.set_position(ctl::ProgressBar2, percent_of(done, total));
}

void CopyToRecorder::note(Reason text) { report_note(env_.form, report_, std::move(text)); }

}  // namespace vem
