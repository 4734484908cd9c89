#include "exchange/copy_to_pc.h"

#include <unistd.h>

#include <algorithm>

#include "base/bytes.h"
#include "base/cp1250.h"
#include "base/pc_file.h"
#include "exchange/cluster_runs.h"
#include "exchange/pc_list.h"
#include "exchange/progress.h"
#include "fat/directory.h"
#include "fat/lookup.h"
#include "fat/names.h"
#include "fat/volume.h"
#include "link/sector_transfers.h"
#include "model/controls.h"
#include "model/form_model.h"
#include "model/outcome.h"
#include "model/state.h"
#include "model/ui.h"
#include "records/dir_entries.h"

namespace vem {
namespace {

constexpr std::string_view kList = ctl::ListBox1;
constexpr const char* kIncompleteEnd = ".incomplete";

// A list item's name as the list shows it, padding blanks removed.
std::string shown_name(const std::string& item_text) {
  std::string name = list_item_name(item_text);
  Pomin_biale_znaki(name);
  return name;
}

}  // namespace

CopyToPc::CopyToPc(Env env, SectorTransfers& sectors, Lookup& lookup, PcList& pc_list)
    : env_(env), sectors_(sectors), lookup_(lookup), pc_list_(pc_list) {}

void CopyToPc::Button24Click() {
  std::vector<std::string> items;
  for (int i = 0; i < env_.form.item_count(kList); ++i)
    if (env_.form.selected(kList, i)) items.push_back(env_.form.item(kList, i));
  copy(items, env_.st.pc.Pc_dir, env_.st.nav.Rec_sel_kib);
}

void CopyToPc::copy_entries(const std::vector<std::string>& items, const std::string& pc_dir) {
  copy(items, pc_dir, std::nullopt);
}

void CopyToPc::copy(const std::vector<std::string>& items, const std::string& pc_dir,
                    std::optional<std::uint32_t> total_kib) {
  State& st = env_.st;
  report_ = {};
  st.link.Abort_req = 0;
  // Without an identified drive there is nothing to read; without a usable geometry (no mount)
  // the cluster arithmetic has no cluster size to work with.
  if (st.sec.Drive_secs == 0 || !volume_usable(st)) {
    env_.outcome.fail("no volume mounted");
    return;
  }
  env_.outcome.asked += items.size();
  env_.form.set_position(ctl::ProgressBar2, 0);
  written_ = 0;
  kib_done_ = 0;
  // The items are found with one pass over the directory; the last lookup is made again by a
  // search of Dir_buf, which leaves the lookup state as a search per item leaves it.
  index_.emplace(env_);
  total_kib_ = total_kib ? *total_kib : kib_of(items);
  bool looked_up = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    env_.ui.process_messages();  // ABORT takes effect here, between files
    if (st.link.Abort_req) {
      not_attempted(items, i, "ABORT pressed");
      break;
    }
    looked_up = true;
    if (!copy_item(items[i], pc_dir)) {
      report_.stopped = true;
      not_attempted(items, i + 1, "the copy stopped before it");
      break;
    }
  }
  // The press is done when its files are on the PC's disk, not only in its cache.
  if (report_.copied > 0)
    if (const int err = sync_folder(pc_dir); err != 0) {
      report_.stopped = true;
      env_.outcome.fail("the PC disk could not keep the files: " + errno_text(err));
    }
  env_.outcome.done = static_cast<std::uint64_t>(report_.copied);
  if (looked_up) lookup_.Szukaj_Plik(list_item_name(st.pc.Item_name));
  index_.reset();
}

// The kB of these items as a selection of them counts them: each file's size in whole kB.
std::uint32_t CopyToPc::kib_of(const std::vector<std::string>& items) {
  const State& st = env_.st;
  std::uint64_t kib = 0;
  for (const std::string& text : items)
    if (const NameIndex::Hit hit = index_->find(list_item_name(text)); hit.index >= 0)
      kib += ld32(st.Dir_buf.data() + std::size_t(hit.index) * kEntry + dir_entry::size) / 1024;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(kib, UINT32_MAX));
}

bool CopyToPc::copy_item(const std::string& item_text, const std::string& pc_dir) {
  State& st = env_.st;
  st.pc.Item_name = item_text;
  env_.form.set_text(ctl::Label12, st.pc.Item_name);
  const std::string name = list_item_name(st.pc.Item_name);
  if (index_->Szukaj_Plik(name) < 0) {
    // The list no longer shows what Dir_buf holds; the entry the search met last is another file.
    note(name + " - nie znaleziono");
    record({shown_name(st.pc.Item_name), {}, ItemResult::failed, "no longer in the directory"});
    return true;
  }
  return copy_file(found_file(), pc_dir);
}

CopyToPc::RecFile CopyToPc::found_file() const {
  const DirState& d = env_.st.dir;
  std::string name = d.Found_name.str();
  Pomin_biale_znaki(name);
  return {name,
          d.Ent_first >= 0x20 && d.Ent_first <= 0x7E,
          d.Ent_attr == kAttrDir,
          d.Ent_cluster,
          d.Ent_size,
          pc_name_for(d.Found_name.view())};
}

bool CopyToPc::copy_file(const RecFile& f, const std::string& pc_dir) {
  State& st = env_.st;
  ItemReport item{f.name, {}, ItemResult::failed, {}};
  const bool readable = f.first_byte_ok && !f.directory && in_volume(st, f.cluster);
  if (readable && !read_clusters(f.cluster, 1)) {
    item.why = transfer_failure();  // no PC file has been opened for it
    record(item);
    return false;
  }
  if (f.directory || f.size == 0) {
    item.result = ItemResult::empty;
    record(item);
    return true;
  }
  if (!readable) {
    // Sec_buf holds whatever was read last: none of it belongs to this file.
    note(f.pc.name + " - bledny pierwszy klaster");
    item.why = "its first cluster lies outside the volume";
    record(item);
    return true;
  }

  const std::optional<Destination> dest = open_destination(f.pc, pc_dir, item);
  if (!dest) {
    env_.form.set_text(ctl::Label1, "Bledy  ");
    record(item);
    return true;
  }
  env_.form.set_text(ctl::Label1, "Write OK");
  std::uint32_t remaining = f.size;
  Data data = write_file(f, remaining);
  if (data == Data::whole && remaining != 0) data = Data::short_chain;
  PcFile& out = st.pc.Out_file;
  if (data != Data::pc_failed && !out.flush()) data = Data::pc_failed;
  const int err = out.error();
  const std::string temp = out.path();
  out.close();

  if (data == Data::transfer_failed) {
    item.why = transfer_failure();
    keep_incomplete(*dest, temp, item);
    record(item);
    return false;
  }
  if (f.pc.changed) note("Nazwa zmieniona: " + f.pc.name);
  item.renamed = f.pc.changed;
  settle(f, *dest, temp, Written{data, f.size - remaining, err}, item);
  record(item);
  kib_done_ += f.size / 1024;
  show_progress(kib_done_);
  if (!item.stored_as.empty()) pc_list_.add(name_of(item.stored_as));
  return true;
}

// The complete file renamed into place; an incomplete one kept under its own name; one the PC
// could not take removed. The item says which, and why.
void CopyToPc::settle(const RecFile& f, const Destination& dest, const std::string& temp, Written w, ItemReport& item) {
  const std::string got = std::to_string(w.bytes), size = std::to_string(f.size);
  if (w.data == Data::pc_failed) {
    ::unlink(temp.c_str());  // a part of a file helps nobody on a full disk
    note(f.pc.name + " - blad zapisu na PC");
    item.why = "cannot write the PC file: " + errno_text(w.err);
  } else if (w.data == Data::damaged) {
    note(f.pc.name + " - bledny lancuch klastrow");
    item.why = "its cluster chain is damaged";
    keep_incomplete(dest, temp, item);
  } else if (w.data == Data::short_chain) {
    note(f.pc.name + " - niekompletny: " + got + " z " + size + " B");
    item.why = "its cluster chain holds " + got + " of " + size + " bytes";
    keep_incomplete(dest, temp, item);
  } else if (const int rc = pc_rename(temp, dest.path, dest.replace); rc != 0) {
    ::unlink(temp.c_str());
    note(f.pc.name + " - blad zapisu na PC");
    item.why = rc == EEXIST ? dest.path + " appeared meanwhile; it is kept"
                            : "cannot name it " + dest.path + ": " + errno_text(rc);
  } else {
    item.result = ItemResult::done;
    item.stored_as = dest.path;
    report_.files.push_back({f.pc.name, dest.path, f.cluster, f.size, env_.outcome.items.size(), {}});
  }
}

std::optional<CopyToPc::Destination> CopyToPc::open_destination(const PcName& pc, const std::string& pc_dir,
                                                                ItemReport& item) {
  State& st = env_.st;
  auto choose = [&](const std::string& preset) -> std::optional<Destination> {
    auto chosen = env_.ui.save_file({env_.form.text(ctl::SaveDialog1), preset});
    if (!chosen) return std::nullopt;
    st.pc.Save_name = *chosen;
    return Destination{*chosen, true};  // the person chose this very path
  };
  std::optional<Destination> dest;
  if (pc_dir.empty()) {
    dest = choose(to_utf8(pc.name));
  } else {
    const std::string path = pc_dir + to_utf8(pc.name);
    // A link counts as a taken name, even one that leads nowhere.
    if (pc_path_kind(path) == PcPathKind::none) {
      dest = Destination{path, false};
    } else if (env_.ui.ask_yes_no_cancel(w1250("Zbiór istnieje, NADPISAĆ ?"), "Overwrite") == Answer::yes) {
      dest = Destination{path, true};
    } else {
      dest = choose(path);
    }
  }
  if (!dest) {
    item.result = ItemResult::skipped;
    item.why = "left out by the answer";
    return std::nullopt;
  }
  // The path goes to the file system whole: a cut path would name a file nobody chose.
  if (pc_path_kind(dest->path) == PcPathKind::other) {
    item.why = dest->path + " is not a file";
    return std::nullopt;
  }
  if (!st.pc.Out_file.create_temp_beside(dest->path)) {
    item.why = "cannot create a file in " + folder_of(dest->path) + ": " + errno_text(st.pc.Out_file.error());
    return std::nullopt;
  }
  return dest;
}

// While a run comes in, ProgressBar2 follows its chunks, counting the bytes of the file they hold.
// Files under 1 KiB each keep their steps per run and per file.
class CopyToPc::ChunkProgress {
 public:
  ChunkProgress(CopyToPc& copy, const std::uint32_t& remaining) : sectors_(copy.sectors_) {
    if (copy.total_kib_ == 0) return;
    sectors_.on_chunk_read = [&copy, &remaining](std::uint32_t sectors_in) {
      const std::uint64_t in_run = std::min<std::uint64_t>(std::uint64_t{sectors_in} * kSector, remaining);
      copy.show_progress((copy.written_ + in_run) / 1024);
    };
  }
  ~ChunkProgress() { sectors_.on_chunk_read = nullptr; }
  ChunkProgress(const ChunkProgress&) = delete;
  ChunkProgress& operator=(const ChunkProgress&) = delete;

 private:
  SectorTransfers& sectors_;
};

CopyToPc::Data CopyToPc::write_file(const RecFile& f, std::uint32_t& remaining) {
  State& st = env_.st;
  const std::uint32_t cluster_bytes = std::uint32_t{st.vol.Sec_per_clus} * kSector;
  if (!put(cluster_bytes, remaining)) return Data::pc_failed;
  const ChunkProgress progress(*this, remaining);
  ClusterRuns runs(st, f.cluster, kMaxTransferSectors / st.vol.Sec_per_clus);
  ClusterRuns::Run run;
  ClusterRuns::Step step = ClusterRuns::Step::end;
  while ((step = runs.next(run)) == ClusterRuns::Step::run) {
    if (!read_clusters(run.first, run.count)) return Data::transfer_failed;
    if (!put(run.count * cluster_bytes, remaining)) return Data::pc_failed;
    show_progress(written_ / 1024);
  }
  return step == ClusterRuns::Step::damaged ? Data::damaged : Data::whole;
}

bool CopyToPc::put(std::uint32_t bytes, std::uint32_t& remaining) {
  const std::uint32_t n = std::min(remaining, bytes);
  if (n == 0) return true;
  const std::size_t done = env_.st.pc.Out_file.write(env_.st.Sec_buf.data(), n);
  remaining -= n;
  written_ += done;
  return done == n;
}

void CopyToPc::keep_incomplete(const Destination& dest, const std::string& temp, ItemReport& item) {
  const std::string kept = dest.path + kIncompleteEnd;
  // The name is this program's own: an older incomplete copy of the same file is replaced.
  item.stored_as = pc_rename(temp, kept, true) == 0 ? kept : temp;
  item.result = ItemResult::incomplete;
  note("Zapisany jako niekompletny: " + from_utf8(name_of(item.stored_as)));
}

void CopyToPc::not_attempted(const std::vector<std::string>& items, std::size_t first, const std::string& why) {
  for (std::size_t i = first; i < items.size(); ++i) record({shown_name(items[i]), {}, ItemResult::not_attempted, why});
}

// ">" gives its items done, empty, skipped, failed, incomplete or not_attempted.
void CopyToPc::record(ItemReport item) {
  const ItemResult r = item.result;
  if (r == ItemResult::done) ++report_.copied;
  if (r == ItemResult::skipped) ++report_.skipped;
  if (r == ItemResult::failed || r == ItemResult::incomplete) ++report_.failed;
  if (r == ItemResult::failed || r == ItemResult::incomplete || r == ItemResult::not_attempted)
    env_.outcome.fail(to_utf8(item.item) + ": " + item.why);
  env_.outcome.items.push_back(std::move(item));
}

std::string CopyToPc::transfer_failure() const {
  return env_.st.sec.Sec_error ? "the drive answered not ready (read the drive again)"
                               : "the recorder stopped answering";
}

bool CopyToPc::read_clusters(std::uint32_t first, std::uint32_t count) {
  State& st = env_.st;
  const std::uint32_t lba = cluster_lba(st, first);
  return read_checked(st, sectors_, lba, lba + count * st.vol.Sec_per_clus - 1).ok();
}

// The press's size is 100 %: for the button, Rec_sel_kib, the selection's size counted at the
// last click in the recorder list.
void CopyToPc::show_progress(std::uint64_t kib_done) {
  const std::uint32_t kib = total_kib_;
  if (kib != 0) {
    env_.form.set_position(ctl::ProgressBar2, percent_of(kib_done, kib));
  } else {
    env_.form.step_it(ctl::ProgressBar2);
  }
}

void CopyToPc::note(const std::string& text) { report_note(env_.form, report_, text); }

}  // namespace vem
