#include "volume_script.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

#include "app/session.h"
#include "backends/emu_driver.h"
#include "base/bytes.h"
#include "base/clock.h"
#include "fat/directory.h"
#include "model/controls.h"
#include "records/first_sectors.h"
#include "support/scripted_ui.h"

namespace vem::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxDirsEntered = 2;  // per directory level walked
constexpr int kMaxFilesCopied = 3;  // per directory copied to the PC

// The user's moves on the two lists.
class Moves {
 public:
  Moves(Session& s, ScriptedUi& ui, const PcSide& pc) : s_(s), ui_(ui), pc_(pc) {}

  std::vector<std::string> items() { return s_.form().items(ctl::ListBox1); }
  static bool is_dir(const std::string& item) {
    return item.size() >= 3 && item.compare(item.size() - 3, 3, "<D>") == 0;
  }
  static bool is_parent(const std::string& item) { return list_item_name(item) == "..      .   "; }

  // Selects exactly the items at these positions and clicks the last.
  void select(const std::vector<int>& positions) {
    FormModel& f = s_.form();
    for (int i = 0; i < f.item_count(ctl::ListBox1); ++i) f.set_selected(ctl::ListBox1, i, false);
    for (int p : positions) f.set_selected(ctl::ListBox1, p, true);
    f.set_item_index(ctl::ListBox1, positions.empty() ? -1 : positions.back());
    s_.dispatch(ctl::ListBox1Click);
  }
  // Two clicks on the item at `position`; true when the list changed.
  bool enter(int position) {
    const auto before = items();
    select({position});
    select({position});
    return items() != before;
  }
  bool up() {
    const auto all = items();
    for (int i = 0; i < static_cast<int>(all.size()); ++i)
      if (is_parent(all[i])) return enter(i);
    return false;
  }
  std::vector<int> files(int limit) {
    std::vector<int> out;
    const auto all = items();
    for (int i = 0; i < static_cast<int>(all.size()) && static_cast<int>(out.size()) < limit; ++i)
      if (!is_dir(all[i])) out.push_back(i);
    return out;
  }
  std::vector<int> dirs(int limit) {
    std::vector<int> out;
    const auto all = items();
    for (int i = 0; i < static_cast<int>(all.size()) && static_cast<int>(out.size()) < limit; ++i)
      if (is_dir(all[i]) && !is_parent(all[i])) out.push_back(i);
    return out;
  }
  int position_of(const std::string& name) {
    const auto all = items();
    for (int i = 0; i < static_cast<int>(all.size()); ++i)
      if (list_item_name(all[i]).rfind(name, 0) == 0) return i;
    return -1;
  }

  // Open Files in the out folder, so that ">" writes there (and never into the sources).
  void open_out() {
    ui_.open_answers.push_back({pc_.out_dir() + "x"});
    s_.dispatch(ctl::Button23Click);
  }
  // ">" of the first directory item of the directory shown, with everything under it.
  void copy_tree_to_pc() {
    const auto ds = dirs(1);
    if (ds.empty()) return;
    ui_.yes_no.push_back(true);
    select(ds);
    s_.dispatch(ctl::Button24Click);
  }
  // ">" of a few files of the directory shown, into the PC's out folder.
  void copy_files_to_pc() {
    const auto some = files(kMaxFilesCopied);
    if (some.empty()) return;
    select(some);
    s_.dispatch(ctl::Button24Click);
  }
  // The directories below the one shown, `depth` levels deep: entered, listed, copied from.
  void walk(int depth) {
    copy_files_to_pc();
    if (depth == 0) return;
    for (int k = 0; k < kMaxDirsEntered; ++k) {
      const auto ds = dirs(kMaxDirsEntered);
      if (k >= static_cast<int>(ds.size())) return;
      if (!enter(ds[static_cast<std::size_t>(k)])) continue;
      walk(depth - 1);
      if (!up()) return;  // the way back is gone: stay where the list is
    }
  }
  void md(const std::string& name) {
    s_.form().set_text(ctl::Edit12, name);
    s_.dispatch(ctl::Button11Click);
  }
  // Open Files with the PC sources, all selected, "<".
  void copy_sources_to_rec() {
    ui_.open_answers.push_back(pc_.sources());
    s_.dispatch(ctl::Button23Click);
    FormModel& f = s_.form();
    for (int i = 0; i < f.item_count(ctl::ListBox2); ++i) f.set_selected(ctl::ListBox2, i, true);
    s_.dispatch(ctl::ListBox2Click);
    s_.dispatch(ctl::Button25Click);
  }
  void del(const std::vector<int>& positions) {
    if (positions.empty()) return;
    select(positions);
    s_.dispatch(ctl::Button10Click);
  }

 private:
  Session& s_;
  ScriptedUi& ui_;
  const PcSide& pc_;
};

void write_file(const std::string& path, std::size_t size, unsigned seed) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  for (std::size_t i = 0; i < size; ++i) f.put(static_cast<char>(i * 131 + (i / 512) * 7 + seed));
  f.close();
  const timespec t[2] = {{1183819542, 0}, {1183819542, 0}};  // 7 June 2007
  ::utimensat(AT_FDCWD, path.c_str(), t, 0);
}

}  // namespace

PcSide::PcSide(std::string work) : work_(work), out_(work + "/out/") {
  const std::string src = work + "/src/";
  fs::create_directories(src);
  fs::create_directories(out_);
  // A name that needs long-name entries and spans clusters, an upper-case 8.3 name, an empty file.
  const struct {
    const char* name;
    std::size_t size;
  } files[] = {{"Nagranie z pr\xC3\xB3\x62y.wav", 9000}, {"SONG.WAV", 700}, {"pusty", 0}};
  for (unsigned i = 0; i < 3; ++i) {
    sources_.push_back(src + files[i].name);
    write_file(sources_.back(), files[i].size, i);
    sizes_.push_back(files[i].size);
  }
}

namespace {

// What nftw walks: how many entries of the out folder are neither plain files nor folders.
int strays = 0;
int count_stray(const char*, const struct stat* st, int type, FTW*) {
  strays += !((type == FTW_F && S_ISREG(st->st_mode)) || type == FTW_D || type == FTW_DP);
  return 0;
}
int remove_below(const char* path, const struct stat*, int, FTW* at) {
  if (at->level > 0) ::remove(path);
  return 0;
}

}  // namespace

// In plain system calls: the check runs after every input, and the library's paths cost more
// than the walk.
void PcSide::check() const {
  struct stat st;
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    if (::stat(sources_[i].c_str(), &st) != 0 || static_cast<std::uintmax_t>(st.st_size) != sizes_[i]) {
      std::fprintf(stderr, "%s changed\n", sources_[i].c_str());
      std::abort();
    }
  }
  strays = 0;
  if (DIR* d = ::opendir(work_.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string_view name = e->d_name;
      strays += name != "." && name != ".." && name != "out" && name != "src";
    }
    ::closedir(d);
  }
  // The tree copy makes folders in it; nothing else but plain files may appear there.
  ::nftw(out_.c_str(), count_stray, 16, FTW_PHYS);
  if (strays != 0) {
    std::fprintf(stderr, "a copy to the PC reached past %s\n", out_.c_str());
    std::abort();
  }
}

void PcSide::clear_out() const { ::nftw(out_.c_str(), remove_below, 16, FTW_PHYS | FTW_DEPTH); }

namespace {

// What a run does after the mount: one or two steps and perhaps a second mount, named by byte
// 435 of the first sector (which nothing that reads the table looks at either): bits 0..2 the
// first step, bit 6 a second step, named by bits 3..5, and bits 6 and 7 together the mount again
// (it costs as much as two steps). The byte is taken XOR kDefaultPlan, so that the kept inputs (a
// zero there) make directories and delete; a change to that one byte reaches any other plan. A
// run takes a few steps rather than all, so that many more inputs are tried.
enum class Step : std::uint8_t {
  none,
  walk,         // enter the root's directories, ">" of a few files in each
  walk_deeper,  // and of the directories below them
  tree_to_pc,   // ">" of a directory item: the whole tree
  make_dirs,    // MD of an 8.3 name and of a long one
  put_files,    // "<" of the PC files into the root
  inside_new,   // in the long-named new directory: "<", MD, DEL
  delete_some,  // DEL in the root and in its first directory
};
constexpr std::uint8_t kSecondStep = 0x40, kMountAgain = 0xC0;
constexpr std::uint8_t kDefaultPlan =
    static_cast<std::uint8_t>(Step::make_dirs) | static_cast<std::uint8_t>(Step::delete_some) << 3 | kSecondStep;

std::uint8_t plan_of(const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint8_t>((size > 435 ? data[435] : 0) ^ kDefaultPlan);
}

void take(Moves& m, Step step) {
  switch (step) {
    case Step::none:
      break;
    case Step::walk:
    case Step::walk_deeper:
      m.open_out();
      m.walk(step == Step::walk ? 1 : 2);
      break;
    case Step::tree_to_pc:
      m.open_out();
      m.copy_tree_to_pc();
      break;
    case Step::make_dirs:
      m.md("NEW_DIR");
      m.md("Nowy katalog");
      break;
    case Step::put_files:
      m.copy_sources_to_rec();
      break;
    case Step::inside_new:
      if (const int sub = m.position_of("Nowy katalog"); sub >= 0 && m.enter(sub)) {
        m.copy_sources_to_rec();
        m.md("W srodku");
        m.del(m.files(2));
        m.up();
      }
      break;
    case Step::delete_some: {
      std::vector<int> doomed = m.files(3);
      if (const int d = m.position_of("NEW_DIR"); d >= 0) doomed.insert(doomed.begin(), d);
      m.del(doomed);
      const auto ds = m.dirs(1);
      if (!ds.empty() && m.enter(ds.front())) {
        m.del(m.files(4));
        m.up();
      }
      break;
    }
  }
}

// The user's session on the card: mount, the steps, and the mount again if asked.
void play(Session& s, ScriptedUi& ui, const PcSide& pc, std::uint8_t plan) {
  Moves m(s, ui, pc);
  s.dispatch(ctl::Button18Click);  // Ident PCC: identifies and mounts
  if (s.state().vol.Vol_mounted != 1) return;
  take(m, static_cast<Step>(plan & 7));
  if (plan & kSecondStep) take(m, static_cast<Step>(plan >> 3 & 7));
  if ((plan & kMountAgain) == kMountAgain) s.dispatch(ctl::Button21Click);  // RD Part: mounts again
}

// The one program the runs share, built once. After each run it is put back to its start (the
// emulator restarted, the Session reset, the Ui's answers and records emptied), so that every run
// starts where a program built afresh would, and what a run allocates it frees again, but for the
// room the Form model's texts and lists keep for the next run: libFuzzer's leak check then looks
// at inputs that leak on their own, and now and then at one that made that room grow.
class Program {
 public:
  Program() : guard_(new Guard(card_config())), session_(ui_, std::unique_ptr<Driver>(guard_)) {}

  RunTrace run(const std::uint8_t* data, std::size_t size, const PcSide& pc) {
    load_image(data, size);
    pc.clear_out();
    guard_->bound_to(data, size);
    guard_->emu().restart(link_fault(data, size));
    // Overwrite questions: Yes, then No, then Cancel for the rest.
    ui_.yes_no_cancel = {Answer::yes, Answer::no, Answer::cancel};
    const auto fixed = [] { return local_time(2007, 6, 7, 14, 35, 42); };
    session_.set_clock(fixed);
    session_.make_dir().set_clock(fixed);
    // The copies to the PC wait for its disk once, at the end of the run, not once per press.
    session_.copy_to_pc().hold_sync();
    play(session_, ui_, pc, plan_of(data, size));
    session_.copy_to_pc().release_sync();
    pc.check();
    const RunTrace trace = guard_->trace;
    ui_ = ScriptedUi{};
    guard_->emu().restart({});
    session_.reset();
    return trace;
  }

 private:
  ScriptedUi ui_;
  Guard* guard_;  // owned by the Session
  Session session_;
};

}  // namespace

const PcSide& temp_pc_side() {
  static const PcSide pc(make_temp_dir("vem-fuzz"));
  return pc;
}

RunTrace run_volume_script(const std::uint8_t* data, std::size_t size, const PcSide& pc) {
  static Program program;
  return program.run(data, size, pc);
}

}  // namespace vem::fuzz
