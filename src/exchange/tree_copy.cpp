#include "exchange/tree_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "base/bytes.h"
#include "base/cp1250.h"
#include "base/pc_file.h"
#include "base/pc_path.h"
#include "exchange/copy_to_pc.h"
#include "exchange/copy_to_rec.h"
#include "exchange/pc_list.h"
#include "exchange/pc_names.h"
#include "exchange/whole_dir.h"
#include "fat/directory.h"
#include "fat/lookup.h"
#include "fat/make_dir.h"
#include "fat/name_index.h"
#include "fat/names.h"
#include "fat/navigation.h"
#include "fat/new_names.h"
#include "fat/volume.h"
#include "model/controls.h"
#include "model/form_model.h"
#include "model/state.h"
#include "model/ui.h"
#include "records/dir_entries.h"

namespace vem {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kList = ctl::ListBox1;
constexpr char kParentName[] = "..      .   ";

// The PC list as it stands, to be put back after a walk whose copies added their files to it.
struct PcListState {
  std::string pc_dir;
  std::vector<std::pair<std::string, std::string>> items;  // text, real name

  static PcListState of(const State& st, const FormModel& form) {
    PcListState s{st.pc.Pc_dir, {}};
    for (int i = 0; i < form.item_count(ctl::ListBox2); ++i)
      s.items.emplace_back(form.item(ctl::ListBox2, i), form.item_data(ctl::ListBox2, i));
    return s;
  }
  void restore(State& st, FormModel& form) const {
    st.pc.Pc_dir = pc_dir;
    form.clear_items(ctl::ListBox2);
    for (const auto& [text, data] : items) form.add_item(ctl::ListBox2, text, data);
  }
};

// What the list shows about where it is: the walk puts it back when it is back where it started.
struct NavView {
  std::string cur_dir, cur_path, edit12;

  static NavView of(const State& st, const FormModel& form) {
    return {st.nav.Cur_dir.str(), st.nav.Cur_path.str(), form.text(ctl::Edit12)};
  }
  void restore(State& st, FormModel& form) const {
    st.nav.Cur_dir.set(cur_dir);
    st.nav.Cur_path.set(cur_path);
    form.set_text(ctl::Edit12, edit12);
  }
};

// A folder the walk may write into: a real directory, never a link to one elsewhere.
bool real_dir(const std::string& path) { return pc_is_real_folder(path); }

std::string shown_name(std::string name) {
  Pomin_biale_znaki(name);
  return name;
}

std::string joined(const std::string& where, const std::string& name) {
  return where.empty() ? name : where + "/" + name;
}

// The regular files and the folders of a PC folder, in name order; links and other kinds of
// file are told back in `left_out`.
struct PcFolder {
  std::vector<std::string> files, folders, left_out;
  std::uint64_t bytes = 0;
  bool readable = true;
};

PcFolder scan(const std::string& path) {
  PcFolder out;
  std::error_code ec;
  for (fs::directory_iterator it(fs_path(path), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_status s = it->symlink_status(ec);
    if (ec) break;
    const std::string p = utf8_path(it->path());
    if (fs::is_regular_file(s)) {
      out.files.push_back(p);
      out.bytes += it->file_size(ec);
    } else if (fs::is_directory(s)) {
      out.folders.push_back(p);
    } else {
      out.left_out.push_back(p);
    }
  }
  out.readable = !ec;
  std::sort(out.files.begin(), out.files.end());
  std::sort(out.folders.begin(), out.folders.end());
  return out;
}

std::uint64_t tree_bytes(const std::string& path, int depth) {
  if (depth > kMaxTreeDepth) return 0;
  const PcFolder f = scan(path);
  std::uint64_t sum = f.bytes;
  for (const std::string& sub : f.folders) sum += tree_bytes(sub, depth + 1);
  return sum;
}

}  // namespace

// A recorder directory of a tree to copy, as the first walk found it.
struct TreeCopy::RecDir {
  std::string name;   // as listed
  std::string where;  // its recorder path from the directory the copy started in
  std::uint32_t cluster = 0;
  DirItem at;                      // its entry in the directory it is listed in (no slot: by name)
  std::string full_name;           // its name in full (UTF-8) when its item carries it
  std::vector<DirItem> files;      // its files with data
  std::uint64_t bytes = 0;
  int empty = 0;
  bool cut = false;     // the directory did not fit in Dir_buf: files are missing
  Reason problem;  // why it is not copied; empty when it can be
  std::vector<RecDir> subs;
};

TreeCopy::TreeCopy(Env env, SectorTransfers& sectors, Lookup& lookup, Navigation& navigation, MakeDir& make_dir,
                   CopyToPc& to_pc, CopyToRecorder& to_rec)
    : env_(env),
      sectors_(sectors),
      lookup_(lookup),
      navigation_(navigation),
      make_dir_(make_dir),
      to_pc_(to_pc),
      to_rec_(to_rec),
      read_back_(env, sectors) {}

std::uint64_t TreeCopy::bytes_done() const {
  std::uint64_t now = done_;
  if (pressing_ != Pressing::none)
    now += std::min(press_bytes_, pressing_ == Pressing::to_pc ? to_pc_.bytes_written() : to_rec_.bytes_written());
  return std::min(now, total_);
}

void TreeCopy::start() {
  report_ = {};
  seen_.clear();
  total_ = done_ = press_bytes_ = 0;
  lost_ = false;
}

std::vector<TreeCopy::Item> TreeCopy::listed(const std::vector<DirItem>& items) {
  const State& st = env_.st;
  std::vector<Item> out;
  NameIndex index(env_);  // a directory of many items is searched once, not once per item
  for (const DirItem& listed_item : items) {
    const std::string name = list_item_name(listed_item.text);
    if (name == kParentName) continue;
    DirItem at = listed_item;
    if (at.slot < 0) {
      const NameHit hit = index.find(name);
      if (hit.index < 0) continue;
      std::memcpy(at.entry.data(), st.Dir_buf.data() + static_cast<std::size_t>(hit.index) * kEntry, kEntry);
    }
    const std::uint8_t attr = at.entry[dir_entry::attr];
    if (attr & kAttrLabel) continue;  // the volume's label is no file
    out.push_back({at, name, attr == kAttrDir, ld16(at.entry.data() + dir_entry::cluster),
                   ld32(at.entry.data() + dir_entry::size)});
  }
  return out;
}

std::vector<DirItem> TreeCopy::shown_items(bool& complete) {
  return shown_dir_items(env_.st, sectors_, env_.form.items(kList), whole_dirs_, complete);
}

std::uint32_t TreeCopy::shown_cluster() const {
  const DirState& d = env_.st.dir;
  return d.In_subdir ? (d.Clus_list[0] & 0xFFFF) + 2 : 0;
}

// Enters the directory listed as `name` (the entry of `slot` when it has one); true when the list
// then shows the one whose first cluster is `cluster` (0 the root).
bool TreeCopy::enter(const std::string& name, std::uint32_t cluster, const DirItem& at) {
  const bool entered = at.slot >= 0 ? navigation_.enter_entry(at, name) : navigation_.enter(name);
  return entered && shown_cluster() == cluster && (cluster == 0) == (env_.st.dir.In_subdir == 0);
}

bool TreeCopy::leave(std::uint32_t parent) {
  if (lost_) return false;
  if (enter(kParentName, parent)) return true;
  // A ".." that leads elsewhere, or a read that failed: nothing more is done where the walk
  // cannot tell where it is. A read the link or the drive failed says so: the card is not
  // damaged for it.
  const State& st = env_.st;
  lost_ = true;
  report_.stopped = true;
  fail("", Reason(st.sec.Sec_error     ? Why::tree_way_back_not_ready
                  : st.link.Link_error ? Why::tree_way_back_link
                                       : Why::tree_way_back_lost));
  return false;
}

void TreeCopy::fail(const std::string& where, Reason why) {
  ++report_.failed;
  Reason note = at_place(where, std::move(why));
  env_.form.set_text(ctl::Label1, note.text());
  report_.notes.push_back(std::move(note));
}

bool TreeCopy::go_on() {
  env_.ui.process_messages();  // ABORT takes effect here too, between directories
  if (env_.st.link.Abort_req && !report_.stopped) {
    report_.stopped = true;
    report_.notes.push_back(Reason(Why::tree_aborted));
  }
  return !report_.stopped && !lost_;
}

// After a read that failed on the link or the drive (whose message has been shown), nothing
// more is read: the drive stays not ready until it is read again.
bool TreeCopy::read_failed() {
  const State& st = env_.st;
  if (st.sec.Sec_error == 0 && st.link.Link_error == 0) return false;
  report_.stopped = true;
  return true;
}

void TreeCopy::fold(CopyReport& r, bool to_pc, const std::string& where) {
  if (verify_) read_back_.check(r, to_pc);
  report_.copied += r.copied;
  report_.skipped += r.skipped;
  report_.failed += r.failed;
  report_.verified += r.verified;
  for (const CopiedFile& f : r.files) report_.bytes += f.size;
  for (const Reason& note : r.notes) report_.notes.push_back(at_place(where, note));
  if (r.stopped) report_.stopped = true;
  if (env_.st.link.Abort_req && !report_.stopped) {
    report_.stopped = true;
    report_.notes.push_back(Reason(Why::tree_aborted));
  }
}

TreeCopy::RecDir TreeCopy::dir_of(const Item& item, const std::string& where) {
  RecDir d;
  d.name = item.name;
  d.where = where;
  d.cluster = item.cluster;
  d.at = item.at;
  if (item.at.slot >= 0) d.full_name = item.at.utf8;
  return d;
}

// The first walk: what a directory holds, entered and left by its items.
void TreeCopy::plan(RecDir& d, int depth) {
  State& st = env_.st;
  if (depth > kMaxTreeDepth) {
    d.problem = Reason(Why::tree_too_deep_dirs, {number(kMaxTreeDepth)});
    return;
  }
  if (!in_volume(st, d.cluster)) {
    d.problem = Reason(Why::tree_bad_dir_cluster);
    return;
  }
  if (std::find(seen_.begin(), seen_.end(), d.cluster) != seen_.end()) {
    d.problem = Reason(Why::tree_dir_loop);
    return;
  }
  seen_.push_back(d.cluster);
  const std::uint32_t parent = shown_cluster();
  if (!enter(d.name, d.cluster, d.at)) {
    d.problem = Reason(Why::tree_dir_unreadable);
    if (!read_failed() && shown_cluster() != parent) leave(parent);
    return;
  }
  bool complete = true;
  const std::vector<DirItem> here = shown_items(complete);
  d.cut = !complete;
  for (const Item& item : listed(here)) {
    if (item.directory) {
      d.subs.push_back(dir_of(item, joined(d.where, shown_name(item.name))));
    } else if (item.size == 0) {
      ++d.empty;
    } else {
      d.files.push_back(item.at);
      d.bytes += item.size;
    }
  }
  for (RecDir& sub : d.subs)
    if (!lost_ && !report_.stopped) plan(sub, depth + 1);
  if (!report_.stopped) leave(parent);
}

// ">" of these files of the directory shown into the PC folder pc_dir. ProgressBar2 counts their kB as a
// selection of them counts it.
void TreeCopy::copy_files(const std::vector<DirItem>& files, std::uint64_t bytes, const std::string& where,
                          const std::string& pc_dir) {
  if (files.empty()) return;
  pressing_ = Pressing::to_pc;
  press_bytes_ = bytes;
  to_pc_.copy_entries(files, pc_dir, clash_);
  pressing_ = Pressing::none;
  done_ += bytes;
  fold(to_pc_.report(), true, where);
}

void TreeCopy::get_dir(const RecDir& d, const std::string& pc_parent) {
  if (!go_on()) return;
  if (!d.problem.empty()) {
    fail(d.where, d.problem);
    return;
  }
  PcName pc = pc_name_for(d.name);
  std::string folder = pc_parent + to_utf8(pc.name);
  if (!d.full_name.empty()) {
    pc = pc_name_for(d.full_name);
    folder = pc_parent + pc.name;
    pc.name = from_utf8(pc.name);
  }
  if (const int err = pc_make_folder(folder); err == 0) {
    ++report_.dirs_made;
  } else if (err != EEXIST || !real_dir(folder)) {
    Reason why = err == EEXIST ? Reason(Why::pc_not_a_folder) : Reason(Why::copy_pc_error, {vem::pc(std::strerror(err))});
    fail(d.where, Reason(Why::tree_pc_folder_not_made, {w(from_utf8(folder))}, std::move(why)));
    return;
  }
  if (pc.changed) report_.notes.push_back(at_place(d.where, Reason(Why::copy_name_changed, {w(pc.name)})));
  const std::uint32_t parent = shown_cluster();
  if (!enter(d.name, d.cluster, d.at)) {
    fail(d.where, Reason(Why::tree_dir_unreadable));
    if (!read_failed() && shown_cluster() != parent) leave(parent);
    return;
  }
  if (d.cut) fail(d.where, Reason(Why::tree_dir_cut));
  report_.empty += d.empty;
  if (!d.files.empty()) copy_files(d.files, d.bytes, d.where, folder + "/");
  for (const RecDir& sub : d.subs) get_dir(sub, folder + "/");
  if (!read_failed()) leave(parent);
}

void TreeCopy::get_entries(const std::vector<std::string>& texts, const std::string& pc_dir, TreeChoices choices) {
  get_entries(items_of_texts(texts), pc_dir, choices);
}

void TreeCopy::get_entries(const std::vector<DirItem>& items, const std::string& pc_dir, TreeChoices choices) {
  State& st = env_.st;
  start();
  clash_ = choices.clash;
  // Files alone go by the plain ">"; the list's own size column tells, without a lookup per item.
  const bool any_directory = std::any_of(items.begin(), items.end(), [](const DirItem& t) {
    return lists_a_directory(t.text) && list_item_name(t.text) != kParentName;
  });
  if (!any_directory) {
    to_pc_.copy_entries(items, pc_dir, clash_);
    fold(to_pc_.report(), true, "");
    return;
  }
  const std::vector<Item> chosen = listed(items);
  st.link.Abort_req = 0;
  if (st.sec.Drive_secs == 0 || !volume_usable(st)) return;
  if (pc_dir.empty()) {
    // The trees need a folder to go into; the save dialog chooses single files only.
    env_.ui.message("Brak folderu PC (Open Files) !");
    return;
  }

  std::vector<DirItem> top_files;
  std::uint64_t top_bytes = 0;
  std::vector<RecDir> trees;
  if (shown_cluster() != 0) seen_.push_back(shown_cluster());
  for (const Item& item : chosen) {
    if (item.directory) {
      trees.push_back(dir_of(item, shown_name(item.name)));
    } else if (item.size == 0) {
      ++report_.empty;
    } else {
      top_files.push_back(item.at);
      top_bytes += item.size;
    }
  }
  const NavView view = NavView::of(st, env_.form);
  for (RecDir& d : trees)
    if (!lost_ && !report_.stopped) plan(d, 1);
  if (report_.stopped) {
    fail("", Reason(Why::tree_nothing_copied));
    return;
  }
  if (lost_) return;
  view.restore(st, env_.form);
  reselect(chosen);

  std::size_t files = top_files.size();
  total_ = top_bytes;
  const auto count = [&](const auto& self, const RecDir& d) -> void {
    files += d.files.size();
    total_ += d.bytes;
    for (const RecDir& sub : d.subs) self(self, sub);
  };
  for (const RecDir& d : trees) count(count, d);
  const std::string question =
      std::to_string(files) + w1250(" zbiorów, ") + std::to_string(total_ / 1024) + w1250(" kB - KOPIOWAĆ ?");
  if (!choices.size_confirmed && !env_.ui.ask_yes_no(question, "Copy tree")) {
    report_.skipped += static_cast<int>(files);
    return;
  }

  // One wait for the PC's disk at the end, not one per folder.
  to_pc_.hold_sync();
  if (!top_files.empty()) copy_files(top_files, top_bytes, "", pc_dir);
  // The files of the trees join the PC list as ">" adds them; the list is put back after.
  const PcListState before = PcListState::of(st, env_.form);
  for (const RecDir& d : trees) get_dir(d, pc_dir);
  if (const int err = to_pc_.release_sync(); err != 0) {
    report_.stopped = true;
    fail("", Reason(Why::pc_disk_not_kept, {pc(errno_text(err))}));
  }
  before.restore(st, env_.form);
  if (!lost_) view.restore(st, env_.form);
  reselect(chosen);
}

// The selection as it was, once the list shows the directory it was made in again.
void TreeCopy::reselect(const std::vector<Item>& chosen) {
  if (lost_) return;
  FormModel& form = env_.form;
  for (int i = 0; i < form.item_count(kList); ++i) {
    const std::string name = list_item_name(form.item(kList, i));
    form.set_selected(kList, i,
                      std::any_of(chosen.begin(), chosen.end(), [&](const Item& c) { return c.name == name; }));
  }
}

bool TreeCopy::put_files(const std::vector<std::string>& paths, Clash clash, std::optional<std::uint64_t> total_bytes) {
  start();
  const bool listed_again = to_rec_.put_files(paths, clash, total_bytes);
  fold(to_rec_.report(), false, "");
  return listed_again;
}

void TreeCopy::put_trees(const std::vector<std::string>& pc_folders, Clash clash) {
  State& st = env_.st;
  start();
  clash_ = clash;
  st.link.Abort_req = 0;
  if (st.sec.Drive_secs == 0 || st.vol.Vol_mounted == 0 || !volume_usable(st)) {
    fail("", Reason(Why::tree_no_volume));
    return;
  }
  for (const std::string& f : pc_folders) total_ += tree_bytes(f, 1);
  const NavView view = NavView::of(st, env_.form);
  for (const std::string& f : pc_folders) put_dir(f, "", 1);
  if (!lost_) view.restore(st, env_.form);
}

void TreeCopy::tell_file(ItemReport item, const std::string& where, bool counted) {
  item.item = joined(where, item.item);
  const bool copied = item.result == ItemResult::done || item.result == ItemResult::empty;
  if (!copied && item.result != ItemResult::skipped) report_.notes.push_back(Reason(Why::copy_at, {w(item.item)}, item.why));
  if (counted) ++(item.result == ItemResult::skipped ? report_.skipped : report_.failed);
  report_.items.push_back(std::move(item));
}

void TreeCopy::left_behind(const std::string& pc_path, const std::string& where, int depth, ItemResult result,
                           Why why, bool counted) {
  if (depth > kMaxTreeDepth) return;  // beyond the walk's depth the note "too deep" stands for them
  const PcFolder pc = scan(pc_path);
  for (const std::string& f : pc.files) tell_file({from_utf8(name_of(f)), {}, result, Reason(why)}, where, counted);
  for (const std::string& sub : pc.folders)
    left_behind(sub, joined(where, from_utf8(utf8_path(fs_path(sub).filename()))), depth + 1, result, why, counted);
}

void TreeCopy::put_dir(const std::string& pc_path, const std::string& where_parent, int depth) {
  State& st = env_.st;
  const fs::path path = fs_path(pc_path).lexically_normal();
  std::string name = from_utf8(utf8_path(path.has_filename() ? path.filename() : path.parent_path().filename()));
  const std::string where = joined(where_parent, name);
  if (!go_on()) {
    // A folder never reached: its files are named all the same.
    if (st.link.Abort_req && !lost_)
      left_behind(pc_path, where, depth, ItemResult::skipped, Why::copy_aborted, true);
    else
      left_behind(pc_path, where, depth, ItemResult::not_attempted, Why::tree_not_reached, true);
    return;
  }
  if (depth > kMaxTreeDepth) {
    fail(where, Reason(Why::tree_too_deep_folders, {number(kMaxTreeDepth)}));
    return;
  }
  if (!real_dir(pc_path)) {
    fail(where, Reason(Why::tree_not_a_pc_folder));
    return;
  }
  // The folder's failure is counted once; its files are named under it.
  const auto not_made = [&] { left_behind(pc_path, where, depth, ItemResult::failed, Why::tree_dir_not_made_for_file, false); };
  if (name.size() > kNewNameMax) {
    // MD takes 64 characters: the name is cut before it is looked up, so that the same folder
    // put twice meets its own directory.
    name.resize(kNewNameMax);
    Pomin_biale_znaki(name);
    report_.notes.push_back(at_place(where, Reason(Why::copy_name_shortened, {w(name)})));
  }
  NameHit hit = lookup_.Szukaj_Plik(name);
  const bool exists = hit.found();
  if (exists && !hit.directory()) {
    fail(where, Reason(Why::tree_exists_as_file));
    not_made();
    return;
  }
  if (!exists) {
    // What a shortage of room left in Fs_error belongs to the press that met it; MD would
    // otherwise write a cluster nothing refers to.
    st.sec.Fs_error = 0;
    make_dir_.make_dir(name);  // the window's labels come through MD's progress
    // MD's own record tells its write from the read that follows it, and a shortage of room from
    // a write the link failed.
    const ItemReport& md = env_.outcome.items.back();
    if (st.sec.Sec_error || st.link.Link_error) {
      report_.stopped = true;
      const bool made = md.result == ItemResult::done;
      const bool not_ready = st.sec.Sec_error != 0;
      fail(where, Reason(made ? (not_ready ? Why::tree_dir_reread_not_ready : Why::tree_dir_reread_link)
                              : (not_ready ? Why::tree_dir_write_not_ready : Why::tree_dir_write_link)));
      left_behind(pc_path, where, depth, ItemResult::failed, made ? Why::tree_not_reached : Why::tree_dir_not_made_for_file,
                  false);
      return;
    }
    hit = lookup_.Szukaj_Plik(name);
    if (!hit.directory()) {
      st.sec.Fs_error = 0;  // nothing was written
      fail(where, md.result == ItemResult::no_room || md.result == ItemResult::no_cluster
                      ? Reason(Why::tree_dir_not_made_no_room)
                      : Reason(Why::tree_dir_not_made, {}, md.why));
      not_made();
      return;
    }
    ++report_.dirs_made;
  }
  const std::string listed_name = hit.name;
  const std::uint32_t cluster = hit.cluster;
  const std::uint32_t parent = shown_cluster();
  if (!in_volume(st, cluster) || !enter(listed_name, cluster)) {
    fail(where, Reason(Why::tree_dir_unreadable));
    left_behind(pc_path, where, depth, ItemResult::failed, Why::tree_dir_not_read_for_file, false);
    if (!read_failed() && shown_cluster() != parent) leave(parent);
    return;
  }

  const PcFolder pc = scan(pc_path);
  if (!pc.readable) fail(where, Reason(Why::tree_pc_folder_unreadable));
  for (const std::string& p : pc.left_out) {
    ++report_.skipped;
    report_.notes.push_back(Reason(Why::copy_at, {w(joined(where, from_utf8(utf8_path(fs_path(p).filename()))))},
                                   Reason(Why::tree_not_file_nor_folder)));
  }
  if (!pc.files.empty()) put_folder_files(pc.files, pc.bytes, where);
  for (const std::string& sub : pc.folders) put_dir(sub, where, depth + 1);
  if (!read_failed()) leave(parent);
}

// "<" of the files of one PC folder into the directory shown, each file's record kept.
void TreeCopy::put_folder_files(const std::vector<std::string>& pc_files, std::uint64_t bytes,
                                const std::string& where) {
  State& st = env_.st;
  // In the order the PC list shows them, and ProgressBar2 counting their bytes as a selection
  // of them counts it.
  std::vector<std::string> files = pc_files;
  std::stable_sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    return compare_text_nocase(from_utf8(name_of(a)), from_utf8(name_of(b))) < 0;
  });
  st.pc.Pc_sel_count = static_cast<std::uint16_t>(files.size());
  st.pc.Pc_sel_bytes = static_cast<std::uint32_t>(bytes);  // a sum beyond 32 bits wraps, as there
  const std::size_t first = env_.outcome.items.size();
  pressing_ = Pressing::to_rec;
  press_bytes_ = bytes;
  to_rec_.put_files(files, clash_);
  pressing_ = Pressing::none;
  done_ += bytes;
  fold(to_rec_.report(), false, where);  // the read-back may turn a record into a failure
  // "<" counts what it tried; the files it did not try are failures of the walk.
  const std::vector<ItemReport>& records = env_.outcome.items;
  for (std::size_t k = 0; k < files.size(); ++k) {
    const bool recorded = first + k < records.size();
    ItemReport item = recorded ? records[first + k]
                               : ItemReport{from_utf8(name_of(files[k])), {}, ItemResult::not_attempted,
                                            Reason(Why::tree_not_reached)};
    const bool uncounted_by_press = item.result == ItemResult::not_attempted;
    tell_file(std::move(item), where, uncounted_by_press);
  }
}

}  // namespace vem
