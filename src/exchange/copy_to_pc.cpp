#include "exchange/copy_to_pc.h"

#include <sys/stat.h>

#include "base/cp1250.h"
#include "model/form_model.h"
#include "model/handlers.h"
#include "model/state.h"
#include "model/ui.h"
#include "exchange/cluster_runs.h"
#include "exchange/pc_list.h"
#include "exchange/progress.h"
#include "fat/directory.h"
#include "records/dir_entries.h"
#include "fat/lookup.h"
#include "fat/volume.h"
#include "model/controls.h"

namespace vem {
namespace {

constexpr std::string_view kList = ctl::ListBox1;

// Whether a PC path names anything, a link that leads nowhere included: such a path is never
// written without asking first.
bool path_taken(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

CopyToPc::CopyToPc(Env env, SectorTransfers& sectors, Lookup& lookup, PcList& pc_list)
    : env_(env), sectors_(sectors), lookup_(lookup), pc_list_(pc_list) {}

void CopyToPc::register_handlers(HandlerTable& table) {
  table.add(ctl::Button24Click, [this] { Button24Click(); });
}

void CopyToPc::Button24Click() {
  State& st = env_.st;
  report_ = {};
  st.link.Abort_req = 0;
  // Without an identified drive there is nothing to read; without a usable geometry (no mount)
  // the cluster arithmetic has no cluster size to work with.
  if (st.sec.Drive_secs == 0 || !volume_usable(st)) return;
  const int count = env_.form.item_count(kList);
  env_.form.set_position(ctl::ProgressBar2, 0);
  written_ = 0;
  kib_done_ = 0;
  // The items are found with one pass over the directory; the last lookup is made again by a
  // search of Dir_buf, which leaves the lookup state as a search per item leaves it.
  index_.emplace(env_);
  bool looked_up = false;
  for (int i = 0; i < count; ++i) {
    env_.ui.process_messages();  // ABORT takes effect here, between files
    if (st.link.Abort_req) break;
    if (!env_.form.selected(kList, i)) continue;
    looked_up = true;
    if (copy_item(i) == Go::stop) {
      report_.stopped = true;
      break;
    }
  }
  if (looked_up) lookup_.Szukaj_Plik(list_item_name(st.pc.Item_name));
  index_.reset();
}

CopyToPc::Go CopyToPc::copy_item(int index) {
  State& st = env_.st;
  const DirState& d = st.dir;
  st.pc.Item_name = env_.form.item(kList, index);
  env_.form.set_text(ctl::Label12, st.pc.Item_name);
  const std::string name = list_item_name(st.pc.Item_name);
  if (index_->Szukaj_Plik(name) < 0) {
    // The list no longer shows what Dir_buf holds; the entry the search met last is another file.
    note(name + " - nie znaleziono");
    ++report_.failed;
    return Go::on;
  }
  const Entry e{d.Ent_first >= 0x20 && d.Ent_first <= 0x7E, d.Ent_attr == kAttrDir, d.Ent_cluster, d.Ent_size,
                pc_name_for(d.Found_name.view())};
  const bool readable = e.first_byte_ok && !e.directory && in_volume(st, e.cluster);
  if (readable && !read_clusters(e.cluster, 1)) {
    ++report_.failed;
    return Go::stop;
  }
  if (e.directory || e.size == 0) return Go::on;
  if (!readable) {
    // Sec_buf holds whatever was read last: none of it belongs to this file.
    note(e.pc.name + " - bledny pierwszy klaster");
    ++report_.failed;
    return Go::on;
  }

  bool declined = false;
  const std::optional<std::string> dest = open_destination(e.pc, declined);
  if (!dest) {
    env_.form.set_text(ctl::Label1, "Bledy  ");
    ++(declined ? report_.skipped : report_.failed);
    return Go::on;
  }
  env_.form.set_text(ctl::Label1, "Write OK");
  std::uint32_t remaining = e.size;
  bool damaged = false, write_ok = true;
  if (write_file(e, remaining, damaged, write_ok) == Go::stop) {
    st.pc.Out_file.flush();  // the file stays open and incomplete
    ++report_.failed;
    return Go::stop;
  }
  write_ok = st.pc.Out_file.flush() && write_ok;
  st.pc.Out_file.close();

  if (e.pc.changed) note("Nazwa zmieniona: " + e.pc.name);
  if (!write_ok) {
    note(e.pc.name + " - blad zapisu na PC");
  } else if (damaged) {
    note(e.pc.name + " - bledny lancuch klastrow");
  } else if (remaining != 0) {
    note(e.pc.name + " - niekompletny: " + std::to_string(e.size - remaining) + " z " + std::to_string(e.size) + " B");
  }
  ++(write_ok && !damaged && remaining == 0 ? report_.copied : report_.failed);

  kib_done_ += e.size / 1024;
  show_progress(kib_done_);
  pc_list_.add(name_of(*dest));
  return Go::on;
}

std::optional<std::string> CopyToPc::open_destination(const PcName& pc, bool& declined) {
  State& st = env_.st;
  auto choose = [&](const std::string& preset) {
    auto chosen = env_.ui.save_file({env_.form.text(ctl::SaveDialog1), preset});
    if (chosen) {
      st.pc.Save_name = *chosen;
    } else {
      declined = true;
    }
    return chosen;
  };
  std::optional<std::string> dest;
  if (st.pc.Pc_dir.empty()) {
    dest = choose(to_utf8(pc.name));
  } else {
    const std::string path = st.pc.Pc_dir + to_utf8(pc.name);
    if (!path_taken(path) ||
        env_.ui.ask_yes_no_cancel(w1250("Zbiór istnieje, NADPISAĆ ?"), "Overwrite") == Answer::yes) {
      dest = path;
    } else {
      dest = choose(path);
    }
  }
  // The path goes to the file system whole: a cut path would name a file nobody chose.
  if (!dest || !st.pc.Out_file.open(*dest, "wb")) return std::nullopt;
  return dest;
}

CopyToPc::Go CopyToPc::write_file(const Entry& e, std::uint32_t& remaining, bool& damaged, bool& write_ok) {
  State& st = env_.st;
  const std::uint32_t cluster_bytes = std::uint32_t{st.vol.Sec_per_clus} * kSector;
  put(cluster_bytes, remaining, write_ok);
  ClusterRuns runs(st, e.cluster, kMaxTransferSectors / st.vol.Sec_per_clus);
  ClusterRuns::Run run;
  ClusterRuns::Step step = ClusterRuns::Step::end;
  while (write_ok && (step = runs.next(run)) == ClusterRuns::Step::run) {
    if (!read_clusters(run.first, run.count)) return Go::stop;
    put(run.count * cluster_bytes, remaining, write_ok);
    show_progress(written_ / 1024);
  }
  damaged = write_ok && step == ClusterRuns::Step::damaged;
  return Go::on;
}

void CopyToPc::put(std::uint32_t bytes, std::uint32_t& remaining, bool& write_ok) {
  const std::uint32_t n = std::min(remaining, bytes);
  if (n == 0 || !write_ok) return;
  const std::size_t done = env_.st.pc.Out_file.write(env_.st.Sec_buf.data(), n);
  write_ok = done == n;
  remaining -= n;
  written_ += done;
}

bool CopyToPc::read_clusters(std::uint32_t first, std::uint32_t count) {
  State& st = env_.st;
  const std::uint32_t lba = cluster_lba(st, first);
  return read_checked(st, sectors_, lba, lba + count * st.vol.Sec_per_clus - 1);
}

// Rec_sel_kib, the selection's size counted at the last click in the recorder list, is 100 %.
void CopyToPc::show_progress(std::uint64_t kib_done) {
  const std::uint32_t kib = env_.st.nav.Rec_sel_kib;
  if (kib != 0) {
    env_.form.set_position(ctl::ProgressBar2, percent_of(kib_done, kib));
  } else {
    env_.form.step_it(ctl::ProgressBar2);
  }
}

void CopyToPc::note(const std::string& text) { report_note(env_.form, report_, text); }

}  // namespace vem
