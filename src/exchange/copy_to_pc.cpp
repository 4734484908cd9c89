#include "exchange/copy_to_pc.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "base/bytes.h"
#include "base/cp1250.h"
#include "base/pc_file.h"
#include "exchange/cluster_runs.h"
#include "exchange/derived_names.h"
#include "exchange/pc_list.h"
#include "exchange/progress.h"
#include "fat/directory.h"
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

constexpr const char* kIncompleteEnd = ".incomplete";
// Files open at once while their clusters are read together.
constexpr std::size_t kBatchFiles = 64;

// A list item's name as the list shows it, padding blanks removed.
std::string shown_name(const std::string& item_text) {
  std::string name = list_item_name(item_text);
  Pomin_biale_znaki(name);
  return name;
}

// A recorder file of this entry and the name composed for it; its PC file takes the name in
// full (UTF-8) when the item carries one.
CopyToPc::RecFile rec_file(const std::string& composed, const std::uint8_t* e, const std::string& full_name) {
  std::string name = composed;
  Pomin_biale_znaki(name);
  // Every entry in use is listed, an alias of a high first byte (an OEM or 1250 letter) too.
  const std::uint8_t first = e[dir_entry::name];
  CopyToPc::RecFile f{name,
                      first == kStandsForE5 || (first >= 0x20 && first != kDeleted),
                      e[dir_entry::attr] == kAttrDir,
                      ld16(e + dir_entry::cluster),
                      ld32(e + dir_entry::size),
                      pc_name_for(composed),
                      {}};
  f.pc_file = to_utf8(f.pc.name);
  if (!full_name.empty()) {
    // The rules of PC names touch only ASCII bytes: they hold for UTF-8 as they do for 1250.
    const PcName full = pc_name_for(full_name);
    f.pc_file = full.name;
    f.pc = {from_utf8(full.name), full.changed};
  }
  return f;
}

}  // namespace

CopyToPc::CopyToPc(Env env, SectorTransfers& sectors, PcList& pc_list)
    : env_(env), sectors_(sectors), pc_list_(pc_list) {}

void CopyToPc::copy_entries(const std::vector<std::string>& items, const std::string& pc_dir, Clash clash) {
  copy(items_of_texts(items), pc_dir, clash);
}

void CopyToPc::copy_entries(const std::vector<DirItem>& items, const std::string& pc_dir, Clash clash) {
  copy(items, pc_dir, clash);
}

void CopyToPc::copy(const std::vector<DirItem>& items, const std::string& pc_dir, Clash clash) {
  State& st = env_.st;
  report_ = {};
  clash_ = clash;
  st.link.Abort_req = 0;
  // Without an identified drive there is nothing to read; without a usable geometry (no mount)
  // the cluster arithmetic has no cluster size to work with.
  if (st.sec.Drive_secs == 0 || !volume_usable(st)) {
    env_.outcome.fail(Reason(Why::get_no_volume));
    return;
  }
  env_.outcome.asked += items.size();
  first_record_ = env_.outcome.items.size();
  if (sync_holds_ == 0) claimed_.clear();
  env_.form.set_position(ctl::ProgressBar2, 0);
  written_ = 0;
  kib_done_ = 0;
  // The items are found with one pass over the directory; the last lookup is made again by a
  // search of Dir_buf, which leaves the lookup state as a search per item leaves it.
  index_.emplace(env_);
  // A chain that runs into another entry's clusters is copied as far as it is its own.
  shared_.emplace(st, DirView::of(st));
  total_kib_ = kib_of(items);
  bool stopped = false;
  for (std::size_t next = 0; next < items.size() && !stopped && !st.link.Abort_req;)
    next = copy_batch(items, next, pc_dir, stopped);
  const std::size_t tried = env_.outcome.items.size() - first_record_;
  if (stopped) {
    report_.stopped = true;
    not_attempted(items, tried, Reason(Why::get_stopped_before));
  } else if (tried < items.size()) {
    not_attempted(items, tried, Reason(Why::copy_aborted));
  }
  // The press is done when its files are on the PC's disk, not only in its cache.
  if (report_.copied > 0 && sync_holds_ > 0) {
    owed_syncs_.push_back(pc_dir);
  } else if (report_.copied > 0) {
    if (const int err = sync_folder(pc_dir); err != 0) {
      report_.stopped = true;
      env_.outcome.fail(Reason(Why::pc_disk_not_kept, {pc(errno_text(err))}));
    }
  }
  env_.outcome.done = static_cast<std::uint64_t>(report_.copied);
  index_.reset();
  shared_.reset();
}

int CopyToPc::release_sync() {
  if (sync_holds_ == 0 || --sync_holds_ > 0) return 0;
  claimed_.clear();
  std::vector<std::string> owed;
  owed.swap(owed_syncs_);
  std::vector<dev_t> synced;  // a sync takes a whole file system
  int first_error = 0;
  for (const std::string& folder : owed) {
    struct stat info {};
    const bool known = ::stat(folder.empty() ? "." : folder.c_str(), &info) == 0;
    if (known && std::find(synced.begin(), synced.end(), info.st_dev) != synced.end()) continue;
    if (known) synced.push_back(info.st_dev);
    if (const int err = sync_folder(folder); err != 0 && first_error == 0) first_error = err;
  }
  return first_error;
}

// While a transfer comes in, ProgressBar2 follows its chunks, counting the bytes of the files they
// hold. Files under 1 KiB each keep their steps per transfer and per file.
class CopyToPc::ChunkProgress {
 public:
  // `arrived` tells the file whose bytes come how far the transfer has got.
  ChunkProgress(CopyToPc& copy, std::uint64_t file_bytes, std::function<void(std::uint64_t)> arrived)
      : sectors_(copy.sectors_) {
    // ABORT and EXIT take effect between the chunks of a transfer too, inside a long file.
    sectors_.on_chunk_read = [&copy, file_bytes, arrived = std::move(arrived)](std::uint32_t sectors_in) {
      const std::uint64_t in_transfer = std::uint64_t{sectors_in} * kSector;
      if (copy.total_kib_ != 0) copy.show_progress((copy.written_ + std::min(in_transfer, file_bytes)) / 1024);
      arrived(in_transfer);
      copy.env_.ui.process_messages();
      return copy.env_.st.link.Abort_req == 0;
    };
  }
  ~ChunkProgress() { sectors_.on_chunk_read = nullptr; }
  ChunkProgress(const ChunkProgress&) = delete;
  ChunkProgress& operator=(const ChunkProgress&) = delete;

 private:
  SectorTransfers& sectors_;
};

// A file of the batch under way, open under its temporary name while its bytes come.
struct CopyToPc::Pending {
  RecFile file;
  Destination dest;
  PcFile out;
  Data data = Data::whole;                                 // where its chain ended; pc_failed once a write failed
  ClusterRuns::Damage damage = ClusterRuns::Damage::none;  // what a damaged chain ran into
  int pieces = 0, read = 0;                                // its runs, and those that came whole
  bool hit = false;                                        // part of the transfer that failed
  std::uint32_t written = 0;
  std::uint64_t at = 0;                                      // where the PC file stands
  std::vector<std::pair<std::uint32_t, std::uint32_t>> got;  // offset and bytes of each write
};

// A run of one file's clusters, the sectors of it that hold the file's bytes (all of them but
// in its last cluster), and where its bytes go in the file.
struct CopyToPc::Piece {
  Pending* file;
  std::uint32_t first, count;
  std::uint32_t sectors;
  std::uint32_t offset;
};

std::size_t CopyToPc::copy_batch(const std::vector<DirItem>& items, std::size_t first, const std::string& pc_dir,
                                 bool& stopped) {
  State& st = env_.st;
  std::vector<Slot> slots;
  std::vector<std::unique_ptr<Pending>> files;
  std::size_t next = first;
  for (; next < items.size() && files.size() < kBatchFiles; ++next) {
    env_.ui.process_messages();  // ABORT takes effect here, between files
    if (st.link.Abort_req) break;
    slots.push_back(open_item(items[next], pc_dir, files));
  }
  std::vector<Piece> pieces;
  for (const auto& p : files) plan(*p, pieces);
  const End end = read_pieces(pieces);
  stopped = end == End::failed;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (i > 0) env_.ui.process_messages();  // the window stays live between files
    if (slots[i].file) finish(*slots[i].file, end, slots[i].item);
    record(std::move(slots[i].item));
  }
  return next;
}

CopyToPc::Slot CopyToPc::open_item(const DirItem& listed, const std::string& pc_dir,
                                   std::vector<std::unique_ptr<Pending>>& files) {
  State& st = env_.st;
  env_.form.set_text(ctl::Label12, listed.text);
  const std::string name = list_item_name(listed.text);
  const bool own_entry = listed.slot >= 0;
  const NameHit hit = own_entry ? hit_of(listed) : index_->find(name);
  const std::int32_t at = hit.index;
  if (at < 0) {
    // The list no longer shows what Dir_buf holds; the entry the search met last is another file.
    const Reason gone(Why::get_entry_gone);
    note(about_file(name, gone));
    return {{shown_name(listed.text), {}, ItemResult::failed, gone}, nullptr};
  }
  const std::string full_name = own_entry ? listed.utf8 : std::string();
  if (full_name.empty() && long_name_cut_off(DirView::of(st), static_cast<std::uint32_t>(at)))
    note(about_file(name, Reason(Why::get_long_name_as_alias)));
  const RecFile f =
      rec_file(hit.name, own_entry ? listed.entry.data() : st.Dir_buf.data() + static_cast<std::size_t>(at) * kEntry,
               full_name);
  Slot slot{{f.name, {}, ItemResult::failed, {}}, nullptr};
  if (f.directory || f.size == 0) {
    slot.item.result = ItemResult::empty;
    return slot;
  }
  if (!f.first_byte_ok || !in_volume(st, f.cluster)) {
    slot.item.why = Reason(Why::get_first_cluster_outside);
    note(about_file(f.pc.name, slot.item.why));
    return slot;
  }
  auto p = std::make_unique<Pending>();
  const std::optional<Destination> dest = open_destination(f, pc_dir, own_entry, p->out, slot.item);
  env_.form.set_text(ctl::Label1, dest ? "Write OK" : "Bledy  ");
  if (!dest) return slot;
  p->file = f;
  p->dest = *dest;
  slot.file = p.get();
  files.push_back(std::move(p));
  return slot;
}

void CopyToPc::plan(Pending& p, std::vector<Piece>& pieces) const {
  const State& st = env_.st;
  const std::uint32_t cluster_bytes = std::uint32_t{st.vol.Sec_per_clus} * kSector;
  ClusterRuns runs(st, p.file.cluster, kMaxTransferSectors / st.vol.Sec_per_clus, ClusterRuns::From::first, &*shared_);
  ClusterRuns::Run run;
  ClusterRuns::Step step = ClusterRuns::Step::end;
  std::uint64_t covered = 0;
  // The whole chain is walked, so that damage behind the file's last byte is still told.
  while ((step = runs.next(run)) == ClusterRuns::Step::run) {
    if (covered >= p.file.size) continue;
    const auto needed = static_cast<std::uint32_t>((p.file.size - covered + cluster_bytes - 1) / cluster_bytes);
    const std::uint32_t count = std::min(run.count, needed);
    const std::uint64_t bytes = std::min<std::uint64_t>(std::uint64_t{count} * cluster_bytes, p.file.size - covered);
    const auto sectors = static_cast<std::uint32_t>((bytes + kSector - 1) / kSector);
    pieces.push_back({&p, run.first, count, sectors, static_cast<std::uint32_t>(covered)});
    ++p.pieces;
    covered += std::uint64_t{count} * cluster_bytes;
  }
  p.data = step == ClusterRuns::Step::damaged ? Data::damaged : covered < p.file.size ? Data::short_chain : Data::whole;
  p.damage = runs.damage();
}

std::uint32_t CopyToPc::lba_of(const Piece& piece) const { return cluster_lba(env_.st, piece.first); }

CopyToPc::End CopyToPc::read_pieces(std::vector<Piece>& pieces) {
  std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < pieces.size();) {
    const std::size_t end = take_transfer(pieces, i);
    const std::uint32_t start = lba_of(pieces[i]);
    const std::uint32_t sectors = lba_of(pieces[end - 1]) + pieces[end - 1].sectors - start;
    const auto at = [&, start](const Piece& piece) { return std::uint64_t{lba_of(piece) - start} * kSector; };
    const auto held = [](const Piece& piece) {
      return std::min<std::uint64_t>(std::uint64_t{piece.sectors} * kSector, piece.file->file.size - piece.offset);
    };
    std::uint64_t file_bytes = 0;
    for (std::size_t k = i; k < end; ++k) file_bytes += held(pieces[k]);
    // The file whose bytes are coming: the last piece that starts before what has arrived.
    const auto arrived = [&, i, end](std::uint64_t bytes) {
      std::size_t k = i;
      while (k + 1 < end && at(pieces[k + 1]) < bytes) ++k;
      const Piece& piece = pieces[k];
      const std::uint64_t from = at(piece);
      const std::uint64_t in_piece = bytes > from ? std::min(bytes - from, held(piece)) : 0;
      env_.ui.file_progress(piece.file->file.name, piece.file->written + in_piece, piece.file->file.size);
    };
    const ChunkProgress progress(*this, file_bytes, arrived);
    const SectorResult r = read_checked(env_.st, sectors_, start, start + sectors - 1);
    const std::uint64_t valid = std::uint64_t{r.ok() ? sectors : r.sectors} * kSector;
    bool completed = false;  // a file came whole with this transfer
    for (std::size_t k = i; k < end; ++k) completed = deliver(pieces[k], at(pieces[k]), valid) || completed;
    if (r.end == SectorResult::End::stopped) return End::aborted;  // what came before ABORT is kept
    if (!r.ok()) {
      // The chunk that failed: every file it held part of is incomplete.
      const std::uint64_t failed_end = valid + kChunkBytes;
      for (std::size_t k = i; k < end; ++k) {
        const std::uint64_t from = at(pieces[k]);
        if (from < failed_end && from + std::uint64_t{pieces[k].sectors} * kSector > valid) pieces[k].file->hit = true;
      }
      return End::failed;
    }
    show_progress(written_ / 1024);
    if (completed) {
      env_.ui.process_messages();  // ABORT takes effect here, between files
      if (env_.st.link.Abort_req) return End::aborted;
    }
    i = end;
  }
  return End::done;
}

// The pieces from `i` on that one transfer reads: those that follow each other on the volume with
// gaps too short to be worth a request of their own, up to a sector transfer's limit, the last
// one cut to fit. Where a file ends inside the transfer, it ends with that chunk, so that ABORT
// meets a pause soon behind each file.
std::size_t CopyToPc::take_transfer(std::vector<Piece>& pieces, std::size_t i) const {
  const std::uint32_t spc = env_.st.vol.Sec_per_clus;
  const std::uint64_t cluster_bytes = std::uint64_t{spc} * kSector;
  const std::uint32_t start = lba_of(pieces[i]);
  std::uint32_t limit = kMaxTransferSectors, used = 0;  // sectors from start on
  std::size_t k = i;
  for (; k < pieces.size() && used < limit; ++k) {
    const std::uint32_t from = lba_of(pieces[k]) - start;
    if (k > i && from - used > kGapWorthReading) break;
    if (from + pieces[k].sectors > limit) {
      const std::uint32_t room = from < limit ? (limit - from) / spc : 0;
      if (room == 0) break;
      Piece rest = pieces[k];
      rest.first += room;
      rest.count -= room;
      rest.sectors -= room * spc;
      rest.offset += static_cast<std::uint32_t>(room * cluster_bytes);
      pieces[k].count = room;
      pieces[k].sectors = room * spc;
      ++rest.file->pieces;
      pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(k) + 1, rest);
    }
    used = from + pieces[k].sectors;
    const bool ends_file = pieces[k].offset + pieces[k].count * cluster_bytes >= pieces[k].file->file.size;
    if (ends_file) limit = std::min<std::uint32_t>(limit, (used + kChunkSectors - 1) / kChunkSectors * kChunkSectors);
  }
  return k;
}

// The piece's bytes of its file, as far as the transfer brought them; `from` is where they lie in
// Sec_buf.
bool CopyToPc::deliver(const Piece& piece, std::uint64_t from, std::uint64_t valid_bytes) {
  Pending& p = *piece.file;
  const std::uint64_t whole = std::uint64_t{piece.sectors} * kSector;
  const std::uint64_t came = valid_bytes > from ? std::min(whole, valid_bytes - from) : 0;
  const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(came, p.file.size - piece.offset));
  if (came == whole) ++p.read;
  const bool completed = came == whole && p.read == p.pieces;
  if (n == 0 || p.data == Data::pc_failed) return completed;
  if (p.at != piece.offset && !p.out.seek(piece.offset)) {
    p.data = Data::pc_failed;
    return completed;
  }
  const std::size_t done = p.out.write(env_.st.Sec_buf.data() + from, n);
  p.at = piece.offset + done;
  p.written += static_cast<std::uint32_t>(done);
  written_ += done;
  p.got.emplace_back(piece.offset, static_cast<std::uint32_t>(done));
  if (done != n) p.data = Data::pc_failed;
  env_.ui.file_progress(p.file.name, p.written, p.file.size);
  return completed;
}

void CopyToPc::finish(Pending& p, End end, ItemReport& item) {
  const RecFile& f = p.file;
  Data data = p.data;
  // A failed transfer, or ABORT inside the file, keeps what came; a file none of which came is
  // left out.
  if (p.read < p.pieces && data != Data::pc_failed) {
    if (end == End::failed && (p.hit || p.written > 0)) {
      data = Data::transfer_failed;
    } else if (end == End::aborted && p.written > 0) {
      data = Data::aborted;
    } else {
      data = Data::not_read;
    }
  }
  PcFile& out = p.out;
  if (data != Data::pc_failed && !out.flush()) data = Data::pc_failed;
  const int err = out.error();
  const std::string temp = out.path();
  out.close();
  if (data == Data::not_read) {
    pc_remove(temp);
    item.result = ItemResult::not_attempted;
    item.why = Reason(end == End::aborted ? Why::copy_aborted : Why::get_stopped_before);
    return;
  }
  if (data == Data::transfer_failed || data == Data::aborted) {
    // What is kept is what came from the file's start on, without holes.
    std::sort(p.got.begin(), p.got.end());
    std::uint64_t prefix = 0;
    for (const auto& [offset, bytes] : p.got)
      if (offset == prefix) prefix += bytes;
    if (pc_cut(temp, prefix) != 0) prefix = 0;
    item.why = data == Data::aborted ? Reason(Why::get_aborted_in_file) : transfer_failure();
    keep_incomplete(p.dest, temp, item);
    return;
  }
  if (f.pc.changed) note(Reason(Why::copy_name_changed, {w(f.pc.name)}));
  item.renamed = item.renamed || f.pc.changed;
  settle(f, p.dest, temp, Written{data, p.damage, p.written, err}, item);
  kib_done_ += f.size / 1024;
  show_progress(kib_done_);
  if (!item.stored_as.empty()) pc_list_.add(name_of(item.stored_as));
}

// The complete file renamed into place; an incomplete one kept under its own name; one the PC
// could not take removed. The item says which, and why.
void CopyToPc::settle(const RecFile& f, const Destination& dest, const std::string& temp, Written w, ItemReport& item) {
  if (w.data == Data::pc_failed) {
    pc_remove(temp);  // a part of a file helps nobody on a full disk
    note(about_file(f.pc.name, Reason(Why::get_pc_write_error)));
    item.why = Reason(Why::get_pc_write_failed, {pc(errno_text(w.err))});
  } else if (w.data == Data::damaged) {
    note(about_file(f.pc.name, Reason(Why::get_chain_damaged_note)));
    item.why = Reason(w.damage == ClusterRuns::Damage::shared   ? Why::get_chain_shared
                      : w.damage == ClusterRuns::Damage::marked ? Why::get_chain_marked
                                                                : Why::get_chain_damaged);
    keep_incomplete(dest, temp, item);
  } else if (w.data == Data::short_chain) {
    note(about_file(f.pc.name, Reason(Why::get_chain_short_note, {number(w.bytes), number(f.size)})));
    item.why = Reason(Why::get_chain_short, {number(w.bytes), number(f.size)});
    keep_incomplete(dest, temp, item);
  } else if (const int rc = pc_rename(temp, dest.path, dest.replace); rc != 0) {
    pc_remove(temp);
    note(about_file(f.pc.name, Reason(Why::get_pc_write_error)));
    item.why = rc == EEXIST ? Reason(Why::pc_name_appeared, {pc(dest.path)})
                            : Reason(Why::pc_rename_failed, {pc(dest.path), pc(errno_text(rc))});
  } else {
    item.result = ItemResult::done;
    item.stored_as = dest.path;
    report_.files.push_back({f.pc.name, dest.path, f.cluster, f.size, env_.outcome.items.size(), {}});
  }
}

std::optional<std::string> CopyToPc::untaken_name(const RecFile& f, const std::string& pc_dir) const {
  // A name that Windows-1250 holds is derived as "<" derives it, by its characters.
  const bool cp1250 = to_utf8(f.pc.name) == f.pc_file;
  for (int round = 0; round < kDerivedNames; ++round) {
    const std::string path =
        pc_dir + (cp1250 ? to_utf8(derived_name(f.pc.name, round)) : derived_name(f.pc_file, round));
    if (claimed_.count(path) == 0 && pc_path_kind(path) == PcPathKind::none) return path;
  }
  return std::nullopt;
}

std::optional<CopyToPc::Destination> CopyToPc::open_destination(const RecFile& f, const std::string& pc_dir,
                                                                bool own_entry, PcFile& out, ItemReport& item) {
  auto choose = [&](const std::string& preset) -> std::optional<Destination> {
    auto chosen = env_.ui.save_file({env_.form.text(ctl::SaveDialog1), preset});
    if (!chosen) return std::nullopt;
    return Destination{*chosen, true};  // the person chose this very path
  };
  std::optional<Destination> dest;
  if (pc_dir.empty()) {
    dest = choose(f.pc_file);
  } else {
    std::string path = pc_dir + f.pc_file;
    // Another entry of the same name (two entries of one directory may compare equal) never
    // replaces the file the press made of the first: it goes under a name of its own.
    if (own_entry && claimed_.count(path) != 0) {
      const std::optional<std::string> free_name = untaken_name(f, pc_dir);
      if (!free_name) {
        item.why = Reason(Why::pc_names_taken, {pc(pc_dir)});
        return std::nullopt;
      }
      path = *free_name;
      item.renamed = true;
      note(Reason(Why::copy_name_changed, {w(from_utf8(name_of(path)))}));
    }
    // A link counts as a taken name, even one that leads nowhere.
    if (pc_path_kind(path) == PcPathKind::none) {
      dest = Destination{path, false};
    } else if (clash_ == Clash::rename) {
      if (const std::optional<std::string> free_name = untaken_name(f, pc_dir)) dest = Destination{*free_name, false};
    } else if (clash_ == Clash::overwrite ||
               (clash_ == Clash::ask &&
                env_.ui.ask_yes_no_cancel(w1250("Zbiór istnieje, NADPISAĆ ?"), "Overwrite") == Answer::yes)) {
      dest = Destination{path, true};
    } else if (clash_ == Clash::ask) {
      dest = choose(path);  // No and Cancel: the save dialog, preset to the path
    }
  }
  if (!dest) {
    item.result = ItemResult::skipped;
    item.why = Reason(Why::get_left_out_by_answer);
    return std::nullopt;
  }
  // The path goes to the file system whole: a cut path would name a file nobody chose.
  if (pc_path_kind(dest->path) == PcPathKind::other) {
    item.why = Reason(Why::pc_path_not_a_file, {pc(dest->path)});
    return std::nullopt;
  }
  if (!out.create_temp_beside(dest->path)) {
    item.why = Reason(Why::pc_temp_not_made, {pc(folder_of(dest->path)), pc(errno_text(out.error()))});
    return std::nullopt;
  }
  claimed_.insert(dest->path);
  return dest;
}

void CopyToPc::keep_incomplete(const Destination& dest, const std::string& temp, ItemReport& item) {
  const std::string kept = dest.path + kIncompleteEnd;
  // The name is this program's own: an older incomplete copy of the same file is replaced.
  item.stored_as = pc_rename(temp, kept, true) == 0 ? kept : temp;
  item.result = ItemResult::incomplete;
  note(Reason(Why::get_kept_incomplete, {w(from_utf8(name_of(item.stored_as)))}));
}

void CopyToPc::not_attempted(const std::vector<DirItem>& items, std::size_t first, const Reason& why) {
  for (std::size_t i = first; i < items.size(); ++i)
    record({shown_name(items[i].text), {}, ItemResult::not_attempted, why});
}

// ">" gives its items done, empty, skipped, failed, incomplete or not_attempted.
void CopyToPc::record(ItemReport item) {
  const ItemResult r = item.result;
  if (r == ItemResult::done) ++report_.copied;
  if (r == ItemResult::skipped) ++report_.skipped;
  if (r == ItemResult::failed || r == ItemResult::incomplete) ++report_.failed;
  if (r == ItemResult::failed || r == ItemResult::incomplete || r == ItemResult::not_attempted)
    env_.outcome.fail(Reason(Why::copy_at, {w(item.item)}, item.why));
  env_.outcome.items.push_back(std::move(item));
}

Reason CopyToPc::transfer_failure() const {
  return Reason(env_.st.sec.Sec_error ? Why::get_drive_not_ready : Why::get_recorder_silent);
}

// The kB of these items as a selection of them counts them: each file's size in whole kB.
std::uint32_t CopyToPc::kib_of(const std::vector<DirItem>& items) {
  std::uint64_t kib = 0;
  for (const DirItem& item : items)
    if (item.slot >= 0)
      kib += ld32(item.entry.data() + dir_entry::size) / 1024;
    else if (const NameHit hit = index_->find(list_item_name(item.text)); hit.found())
      kib += hit.size / 1024;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(kib, UINT32_MAX));
}

// The press's size, its items' kB as a selection of them counts it, is 100 %.
void CopyToPc::show_progress(std::uint64_t kib_done) {
  const std::uint32_t kib = total_kib_;
  if (kib != 0) {
    env_.form.set_position(ctl::ProgressBar2, percent_of(kib_done, kib));
  } else {
    env_.form.step_it(ctl::ProgressBar2);
  }
}

void CopyToPc::note(Reason text) { report_note(env_.form, report_, std::move(text)); }

}  // namespace vem
