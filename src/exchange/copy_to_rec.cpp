#include "exchange/copy_to_rec.h"

#include <sys/stat.h>

#include <cstring>
#include <ctime>

#include "base/bytes.h"
#include "base/clock.h"
#include "base/cp1250.h"
#include "model/form_model.h"
#include "model/handlers.h"
#include "model/state.h"
#include "model/ui.h"
#include "exchange/derived_names.h"
#include "exchange/pc_list.h"
#include "exchange/progress.h"
#include "fat/allocation.h"
#include "fat/deletion.h"
#include "fat/dir_growth.h"
#include "fat/directory.h"
#include "records/dir_entries.h"
#include "fat/lookup.h"
#include "fat/names.h"
#include "fat/new_names.h"
#include "fat/volume.h"
#include "fat/writeback.h"
#include "link/sector_transfers.h"
#include "model/controls.h"

namespace vem {
namespace {

constexpr std::string_view kList = ctl::ListBox2;
constexpr std::uint64_t kMaxFatFile = 0xFFFFFFFFu;

// A link or drive failure of the last transfer, or a write the sector layer refused.
bool transfer_failed(const State& st, std::uint8_t fs_error_before) {
  return st.sec.Sec_error != 0 || st.link.Link_error != 0 || st.sec.Fs_error != fs_error_before;
}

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
                               NewNames& new_names, Deletion& deletion, Writeback& writeback, Allocation& allocation,
                               PcList& pc_list)
    : env_(env),
      sectors_(sectors),
      directory_(directory),
      lookup_(lookup),
      new_names_(new_names),
      deletion_(deletion),
      writeback_(writeback),
      allocation_(allocation),
      pc_list_(pc_list) {}

void CopyToRecorder::register_handlers(HandlerTable& table) {
  table.add(ctl::Button25Click, [this] { Button25Click(); });
}

void CopyToRecorder::Button25Click() {
  State& st = env_.st;
  report_ = {};
  st.link.Abort_req = 0;
  st.sec.Fs_error = 0;
  env_.form.set_position(ctl::ProgressBar2, 0);
  written_ = 0;
  finished_ = 0;
  const int count = env_.form.item_count(kList);
  if (st.sec.Drive_secs == 0 || st.vol.Vol_mounted == 0 || st.pc.Pc_sel_count == 0 || !volume_usable(st)) return;
  // The names of the directory, kept up to date as entries are added and deleted, so that each
  // item's existence checks do not search the whole directory.
  index_.emplace(env_);
  for (int i = 0; i < count && st.sec.Fs_error == 0; ++i) {
    env_.ui.process_messages();  // ABORT takes effect here, between files
    if (st.link.Abort_req || !env_.form.selected(kList, i)) continue;
    const Go go = copy_item(i);
    st.pc.In_file.close();
    if (go == Go::stop) {
      // A failed transfer: nothing more is written, not even the list's re-reading.
      report_.stopped = true;
      return;
    }
    if (go == Go::end_after_item) break;
  }
  directory_.Reread_dir();
  allocation_.Show_free_kb();
}

CopyToRecorder::Go CopyToRecorder::copy_item(int index) {
  State& st = env_.st;
  FormModel& form = env_.form;
  st.pc.Item_name = form.item(kList, index);
  form.set_text(ctl::Label13, st.pc.Item_name);
  const std::string item = st.pc.Item_name;

  // The PC file is opened before any question: Yes must not delete the recorder's file for a
  // PC file that is gone.
  const std::string path = pc_list_.path_of(index);
  struct stat info {};
  if (!st.pc.In_file.open(path, "rb") || ::stat(path.c_str(), &info) != 0) {
    note(item + " - nie mozna otworzyc");
    ++report_.failed;
    return Go::on;
  }
  const std::uint64_t size = st.pc.In_file.size();
  if (size > kMaxFatFile) {
    note(item + " - za duzy (ponad 4 GB)");
    ++report_.failed;
    return Go::on;
  }

  std::string name = item;
  Pomin_biale_znaki(name);
  if (name.size() > kNewNameMax) {
    // Five long-name pieces hold 64 characters: the name is cut before it is looked up, so that
    // the same file copied twice meets its own entry.
    name.resize(kNewNameMax);
    Pomin_biale_znaki(name);
    note("Nazwa skrocona: " + name);
  }
  Go go = Go::on;
  const std::optional<std::string> settled = settle_name(item, name, go);
  if (!settled) return go;
  const std::optional<std::string> alias = new_names_.prepare(*settled);
  if (!alias) {
    note(*settled + " - brak wolnego aliasu 8.3");
    ++report_.failed;
    return Go::on;
  }

  const std::tm local = fat_time_of(info.st_mtime);
  dos_stamp(local, st.names.Dos_time, st.names.Dos_date);

  const SlotRun run = room_for_name(env_, lookup_, writeback_, sectors_, st.names.Lfn_count);
  if (!run.ok) {
    // Without long-name entries the directory simply has no free entry; with them Slot_run has
    // set Fs_error and the copy ends after this item.
    note(*settled + " - brak miejsca w katalogu");
    ++report_.failed;
    return Go::on;
  }

  // The short entry; it goes into Dir_buf with the long-name entries only when the data is on
  // the volume, so that an abandoned file leaves no entry behind in a sector written later.
  entry_.fill(0);
  const std::string short_name = alias_short_name(*alias);
  std::memcpy(entry_.data() + dir_entry::name, short_name.data(), dir_entry::short_len);
  entry_[dir_entry::attr] = 0x00;
  st16(entry_.data() + dir_entry::time, st.names.Dos_time);
  st16(entry_.data() + dir_entry::date, st.names.Dos_date);
  st32(entry_.data() + dir_entry::size, static_cast<std::uint32_t>(size));

  const std::uint16_t first = allocation_.Szukaj_wolny_klauster(2);
  if (first == 0) {
    note(*settled + " - brak wolnych klaustrow");
    ++report_.failed;
    return Go::on;
  }
  set_fat_entry(st, first, 0xFFFF);
  st16(entry_.data() + dir_entry::cluster, first);

  switch (write_data(first, static_cast<std::uint32_t>(size))) {
    case DataEnd::done:
      break;
    case DataEnd::pc_read_failed:  // the PC file changed since it was opened
      release(first);
      note(item + " - blad odczytu");
      ++report_.failed;
      return Go::on;
    case DataEnd::volume_full:
      release(first);
      note(*settled + " - brak wolnych klaustrow");
      ++report_.failed;
      return Go::end_after_item;
    case DataEnd::write_failed:
      release(first);
      note(*settled + " - blad zapisu");
      ++report_.failed;
      return Go::stop;
  }
  if (!write_back(run, *alias)) {
    ++report_.failed;
    return Go::stop;
  }
  ++report_.copied;
  finished_ += size;
  show_progress(finished_);
  return Go::on;
}

std::optional<std::string> CopyToRecorder::settle_name(const std::string& item, const std::string& name, Go& go) {
  State& st = env_.st;
  bool taken = index_->Szukaj_Plik(item) >= 0 || index_->Szukaj_Plik(name) >= 0;
  std::string current = name;
  int round = 0;
  while (taken) {
    const Answer a = env_.ui.ask_yes_no_cancel(current + w1250(" istnieje, NADPISAĆ ?"), "Overwrite");
    if (a == Answer::cancel) {
      ++report_.skipped;
      return std::nullopt;
    }
    if (a == Answer::yes) {
      // A directory that is not empty, or a volume label, is not deleted: a second entry of the
      // same name is never made.
      if (deletion_.Mazanie_Pliku(current) == 0) {
        note(current + " - nie mozna zastapic");
        ++report_.failed;
        return std::nullopt;
      }
      writeback_.Zapis_FAT();
      if (st.sec.Sec_error || st.link.Link_error) {
        ++report_.failed;
        go = Go::stop;
        return std::nullopt;
      }
      return current;
    }
    if (round == kDerivedNames) {
      note(name + " - brak wolnej nazwy");
      ++report_.failed;
      return std::nullopt;
    }
    current = derived_name(name, round++);
    st.names.Exist_idx = index_->Szukaj_Plik(current);
    taken = st.names.Exist_idx >= 0;
  }
  return current;
}

CopyToRecorder::DataEnd CopyToRecorder::write_data(std::uint32_t first, std::uint32_t size) {
  State& st = env_.st;
  const std::uint32_t spc = st.vol.Sec_per_clus;
  const std::uint32_t cluster_bytes = spc * kSector;
  std::uint32_t cluster = first, remaining = size;
  while (remaining > cluster_bytes) {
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
  }
  if (remaining == 0) return DataEnd::done;
  if (st.pc.In_file.read(st.Sec_buf.data(), remaining) != remaining) return DataEnd::pc_read_failed;
  written_ += remaining;
  // The sector holding the last bytes is written whole; a remainder of whole sectors short of
  // the cluster takes one sector more. What lies behind the file's end in them is zero.
  const std::uint32_t r = remaining / kSector;
  const std::uint32_t sectors = r == spc ? spc : r + 1;
  std::memset(st.Sec_buf.data() + remaining, 0, std::size_t{sectors} * kSector - remaining);
  if (!write_piece(cluster, sectors, true)) return DataEnd::write_failed;
  show_progress(written_);
  return DataEnd::done;
}

bool CopyToRecorder::write_piece(std::uint32_t cluster, std::uint32_t sectors, bool final) {
  State& st = env_.st;
  st.sec.First_sec = cluster_lba(st, cluster);
  st.sec.Last_sec = st.sec.First_sec + sectors - 1;
  const std::uint8_t fs_error = st.sec.Fs_error;
  st.link.Link_error = 0;
  sectors_.Write_n_sec_B(final);
  if (!transfer_failed(st, fs_error)) return true;
  // A refusal of the recorder (NOT_ACK) or a timeout is a failed write as much as a drive that
  // is not ready; the latter has had its message from the sector layer.
  if (st.sec.Sec_error == 0 && st.link.Link_error != 0) sectors_.Error_1();
  return false;
}

bool CopyToRecorder::write_back(const SlotRun& run, const std::string& alias) {
  State& st = env_.st;
  new_names_.place_long_entries(run, alias);
  std::memcpy(st.Dir_buf.data() + static_cast<std::size_t>(run.short_slot) * kEntry, entry_.data(), kEntry);
  // The FAT first: should a later write fail, the volume has lost clusters, never an entry whose
  // clusters its FAT calls free.
  auto written = [&st] { return st.sec.Sec_error == 0 && st.link.Link_error == 0; };
  writeback_.Zapis_FAT();
  if (!written()) return false;
  writeback_.Zapis_Katalgu(run.first);
  if (!written()) return false;
  writeback_.Zapis_Katalgu(run.short_slot);
  return written();
}

// The clusters taken for a file that is not finished are free again, and what the batched
// write still holds of it is dropped: nothing is written into them later.
void CopyToRecorder::release(std::uint32_t first) {
  State& st = env_.st;
  std::uint32_t c = first;
  for (std::size_t step = 0; step < kFatEntries && in_volume(st, c); ++step) {
    const std::uint32_t next = fat_entry(st, c);
    set_fat_entry(st, c, 0);
    if (next < 2 || next >= kChainEnd) break;
    c = next;
  }
  st.sec.Batch_open = 0;
  st.sec.Batch_count = 0;
}

// Pc_sel_bytes, the selection's size counted at the last click in the PC list, is 100 %; while
// it is 0 the bar stays.
void CopyToRecorder::show_progress(std::uint64_t done) {
  const std::uint32_t total = env_.st.pc.Pc_sel_bytes;
  if (total != 0) env_.form.set_position(ctl::ProgressBar2, percent_of(done, total));
}

void CopyToRecorder::note(const std::string& text) { report_note(env_.form, report_, text); }

}  // namespace vem
