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

// The card's image, in memory for the life of the process.
int image_fd() {
  static const int fd = [] {
    const int f = ::memfd_create("vem-fuzz-card", MFD_CLOEXEC);
    if (f < 0) std::abort();
    return f;
  }();
  return fd;
}

void load_image(const std::uint8_t* data, std::size_t size) {
  const int fd = image_fd();
  const std::size_t bytes = std::size_t{kDriveSectors} * 512;
  if (size > bytes) size = bytes;
  // Shrinking to nothing first drops the last run's sectors: the rest reads as zeros.
  if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, static_cast<off_t>(bytes)) != 0) std::abort();
  if (size && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
}

// Bytes 436..438 of the first sector, which nothing that reads the table looks at, choose a link
// fault: its kind (byte 436 mod 5: none, not ready, a wrong reply, no reply, the link gone) and
// the sector request it strikes (bytes 437..438), so that the failure paths are fuzzed as well.
emu::Faults link_fault(const std::uint8_t* data, std::size_t size) {
  emu::Faults f;
  if (size < 439) return f;
  const std::uint32_t at = data[437] | (std::uint32_t{data[438]} << 8);
  switch (data[436] % 5) {
    case 1:
      f.not_ready_at = at;
      break;
    case 2:
      f.wrong_reply_at = at;
      break;
    case 3:
      f.missing_reply_at = at;
      break;
    case 4:
      f.disconnect_at = at;
      break;
    default:
      break;
  }
  return f;
}

// FNV-1a over the 8 bytes of a command packet, onto what came before.
std::uint64_t digest(std::uint64_t h, const std::uint8_t* packet) {
  if (h == 0) h = 14695981039346656037ull;
  for (int i = 0; i < 8; ++i) h = (h ^ packet[i]) * 1099511628211ull;
  return h;
}

// Forwards to the emulator and stops the run (a finding) at a sector write outside the
// partition the table gives for the card, or into its reserved sectors (the boot sector among
// them): whatever the volume says, nothing the script does may write there.
class Guard : public Driver {
 public:
  explicit Guard(EmuConfig cfg) : emu_(std::move(cfg)) {}
  EmuDriver& emu() { return emu_; }
  // The bounds of the partition of the run's image; nothing traced yet.
  void bound(std::uint32_t first, std::uint32_t count, std::uint32_t reserved) {
    first_ = first;
    files_ = std::uint64_t{first} + std::max<std::uint32_t>(reserved, 1);
    end_ = std::uint64_t{first} + count;
    trace = {};
  }

  std::uint32_t open() override { return emu_.open(); }
  std::uint32_t get_status(QueueStatus& out) override { return emu_.get_status(out); }
  std::uint32_t read(std::uint8_t* dst, std::uint32_t count, std::uint32_t& got) override {
    return emu_.read(dst, count, got);
  }
  std::uint32_t write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) override {
    if (count == 8) trace.commands = digest(trace.commands, src);
    if (count == 8 && src[0] == '1' && src[1] == 'w' && src[7] == 'Y') {
      ++trace.writes;
      const std::uint32_t lba = src[3] | (src[4] << 8) | (src[5] << 16) | ((src[6] & 0x0Fu) << 24);
      if (lba < files_ || std::uint64_t{lba} + src[2] > end_) {
        std::fprintf(stderr, "write of %u sectors at %u outside the partition %u..%llu behind its reserved sectors\n",
                     src[2], lba, first_, static_cast<unsigned long long>(end_ - 1));
        std::abort();
      }
    }
    return emu_.write(src, count, put);
  }
  std::uint32_t close() override { return emu_.close(); }
  std::uint64_t await_status(std::uint32_t want, std::uint64_t max_queries, QueueStatus& out,
                             std::uint32_t& last_status) override {
    return emu_.await_status(want, max_queries, out, last_status);
  }
  std::string last_error() const override { return emu_.last_error(); }

  RunTrace trace;

 private:
  EmuDriver emu_;
  std::uint32_t first_ = 0;
  std::uint64_t files_ = 1, end_ = 0;
};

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

// The card the runs share: in memory, kDriveSectors long, holding the run's image.
EmuConfig card_config() {
  EmuConfig cfg;
  cfg.recorder.card.image = "/proc/self/fd/" + std::to_string(image_fd());
  cfg.recorder.card.sectors = kDriveSectors;
  cfg.recorder.card.model = "VEM CARD";
  cfg.recorder.card.serial = "FUZZ-0001";
  return cfg;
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
    bound_guard(data, size);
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
  void bound_guard(const std::uint8_t* data, std::size_t size) {
    std::uint32_t first = 0, count = 0, reserved = 0;
    if (size >= 512) {
      first = ld32(data + part_entry_at(0) + part_entry::lba);
      count = ld32(data + part_entry_at(0) + part_entry::sectors);
      const std::uint64_t at = std::uint64_t{first} * 512 + boot_sec::reserved_secs;
      if (at + 2 <= size) reserved = ld16(data + at);
    }
    guard_->bound(first, count, reserved);
  }

  ScriptedUi ui_;
  Guard* guard_;  // owned by the Session
  Session session_;
};

}  // namespace

const PcSide& temp_pc_side() {
  static const std::string work = [] {
    std::string t = (fs::temp_directory_path() / "vem-fuzz-XXXXXX").string();
    if (!::mkdtemp(t.data())) std::abort();
    return t;
  }();
  static const PcSide pc(work);
  static const int cleanup = std::atexit([] {
    std::error_code ec;
    fs::remove_all(work, ec);
  });
  (void)cleanup;
  return pc;
}

RunTrace run_volume_script(const std::uint8_t* data, std::size_t size, const PcSide& pc) {
  static Program program;
  return program.run(data, size, pc);
}

}  // namespace vem::fuzz
