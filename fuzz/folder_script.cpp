#include "folder_script.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/session.h"
#include "base/bytes.h"
#include "base/clock.h"
#include "fat/volume.h"
#include "folder/card_folder.h"
#include "model/controls.h"
#include "records/dir_entries.h"
#include "support/scripted_ui.h"

namespace vem::fuzz {
namespace {

// The paths the calls name: those of the seed cards (make_seeds.sh) and new ones, 8.3 and long,
// with Polish letters, at three levels. No two differ only in case, so that a path's key below
// names one entry.
const char* const kPaths[] = {
    "/SONG.WAV",
    "/Nagranie z pr\xC3\xB3\x62y.wav",
    "/pusty",
    "/NAGRANIA",
    "/NAGRANIA/\xC5\x9B\x63ie\xC5\xBCka 1.pcm",
    "/F1.BIN",
    "/Nowy plik.bin",
    "/B.TXT",
    "/KATALOG",
    "/KATALOG/Przeniesiony.bin",
    "/KATALOG/C.DAT",
    "/Katalog z d\xC5\x82ug\xC4\x85 nazw\xC4\x85",
    "/Katalog z d\xC5\x82ug\xC4\x85 nazw\xC4\x85/plik.wav",
    "/NAGRANIA/G\xC5\x82\xC4\x99\x62oki",
    "/NAGRANIA/G\xC5\x82\xC4\x99\x62oki/x.txt",
    "/Plik o bardzo d\xC5\x82ugiej nazwie, kt\xC3\xB3ra zajmuje kilka wpis\xC3\xB3w.pcm",
};
constexpr std::size_t kPathCount = sizeof kPaths / sizeof kPaths[0];
constexpr std::size_t kSlots = 4;        // handles open at once
constexpr std::size_t kOpBytes = 4;      // a call: its kind and three arguments
constexpr std::size_t kScriptEnd = 435;  // bytes 0..434 of the first sector hold the calls
constexpr std::uint64_t kReadCap = 1u << 20;  // bytes of a file the judge compares
constexpr int kMaxDepth = 8;
constexpr std::size_t kMaxEntries = 4000;

// The calls, and what the input's zero bytes make of them (the seeds hold zeros there): a file
// created, written at two offsets, synced, closed, moved into a new directory; a second one
// written, a seed file removed, a directory that is not empty refused, the second file cut short.
enum Op : std::uint8_t { create, open_rw, write, truncate, rename, unlink, mkdir, rmdir, fsync, close, kOps };
constexpr std::uint8_t kDefaultScript[] = {
    13,                              // calls
    create, 6, 0, 0,   write, 0, 0, 200,   write, 0, 30, 40,   fsync, 0, 0, 0,
    close, 0, 0, 0,    mkdir, 8, 0, 0,     rename, 6, 9, 0,    create, 7, 1, 0,
    write, 1, 3, 120,  close, 1, 0, 0,     unlink, 0, 0, 0,    rmdir, 3, 0, 0,
    truncate, 7, 9, 0,
};

// A path's key: folder paths match without case.
std::string key_of(std::string path) {
  for (char& c : path)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return path;
}
bool under(const std::string& key, const std::string& top) {
  return top == "/" || key == top || (key.size() > top.size() && key.compare(0, top.size(), top) == 0 && key[top.size()] == '/');
}
std::string parent_key(const std::string& key) {
  const std::size_t slash = key.rfind('/');
  return slash == 0 ? std::string("/") : key.substr(0, slash);
}

struct Entry {
  bool dir = false;
  bool bytes_known = true;
  std::string bytes;
  bool operator==(const Entry&) const = default;
};
using Tree = std::map<std::string, Entry>;  // by key; the root is not in it

// The tree as the folder shows it. Paths it cannot tell for sure (read errors, two entries of
// one key) go into `unsure`.
class TreeReader {
 public:
  TreeReader(CardFolder& folder, std::set<std::string>& unsure) : folder_(folder), unsure_(unsure) {}
  Tree read() {
    Tree tree;
    walk("", 0, tree);
    return tree;
  }

 private:
  void walk(const std::string& path, int depth, Tree& tree) {
    std::vector<std::pair<std::string, bool>> names;
    const int r = folder_.readdir(path.empty() ? "/" : path.c_str(), [&](const std::string& name, const struct stat& st) {
      if (name != "." && name != ".." && names.size() < kMaxEntries) names.emplace_back(name, S_ISDIR(st.st_mode));
    });
    if (r != 0) {
      unsure_.insert(path.empty() ? "/" : key_of(path));
      return;
    }
    for (const auto& [name, dir] : names) {
      const std::string full = path + "/" + name;
      const std::string key = key_of(full);
      if (tree.count(key) || tree.size() >= kMaxEntries) {
        unsure_.insert(key);
        continue;
      }
      Entry& e = tree[key];
      e.dir = dir;
      if (dir) {
        if (depth < kMaxDepth) walk(full, depth + 1, tree);
        else unsure_.insert(key);
      } else if (!read_file(full, e.bytes)) {
        e.bytes_known = false;
        unsure_.insert(key);
      }
    }
  }
  bool read_file(const std::string& path, std::string& out) {
    std::uint64_t h = 0;
    if (folder_.open(path.c_str(), O_RDONLY, h) != 0) return false;
    bool whole = false;
    std::vector<char> piece(64 * 1024);
    while (out.size() < kReadCap) {
      const long n = folder_.read(h, piece.data(), piece.size(), out.size());
      if (n < 0) break;
      if (n == 0) {
        whole = true;
        break;
      }
      out.append(piece.data(), static_cast<std::size_t>(n));
    }
    folder_.release(h);
    return whole;
  }

  CardFolder& folder_;
  std::set<std::string>& unsure_;
};

// What the calls said they did: the tree they promise, the paths a failed change may have left
// either way, and the directories that may hold new names beside them (a change stopped between
// its entry's writes leaves it under a stand-in).
struct Model {
  Tree tree;
  std::set<std::string> unsure;
  std::set<std::string> loose;

  bool is_unsure(const std::string& key) const {
    for (const std::string& u : unsure)
      if (under(key, u)) return true;
    return false;
  }
  bool is_loose(const std::string& key) const {
    for (const std::string& l : loose)
      if (under(key, l)) return true;
    return is_unsure(key);
  }
  // After a change of these paths that failed: a refusal leaves them as they were; the link
  // failing or the card filling up mid-way may leave them either way.
  void failed(int r, std::initializer_list<std::string> keys) {
    static const bool told = std::getenv("VEM_FUZZ_CALLS") != nullptr;
    if (told) std::fprintf(stderr, "  failed: %s\n", std::strerror(-r));
    if (r != -EIO && r != -ENOSPC) return;
    for (const std::string& k : keys) {
      unsure.insert(k);
      loose.insert(parent_key(k));
    }
  }
  void erase_below(const std::string& top) {
    for (auto it = tree.begin(); it != tree.end();) it = under(it->first, top) ? tree.erase(it) : std::next(it);
  }
  void move(const std::string& from, const std::string& to) {
    Tree moved;
    for (auto it = tree.begin(); it != tree.end();) {
      if (under(it->first, from)) {
        moved[to + it->first.substr(from.size())] = it->second;
        it = tree.erase(it);
      } else {
        ++it;
      }
    }
    erase_below(to);
    tree.merge(moved);
    // What a failed call left either way below the old name stays so below the new one.
    for (std::set<std::string>* marks : {&unsure, &loose}) {
      std::set<std::string> followed;
      for (const std::string& m : *marks)
        if (under(m, from)) followed.insert(to + m.substr(from.size()));
      marks->merge(followed);
    }
  }
};

// An open handle and the bytes the file is to hold when it is put.
struct Slot {
  bool open = false;
  std::uint64_t handle = 0;
  std::string key;
  Entry file;
  bool followed = true;  // false once a rename or unlink met its path while it was open
};

// The calls of one input on the folder, each result taken into the model.
class Calls {
 public:
  Calls(CardFolder& folder, Model& model) : folder_(folder), model_(model) {}

  void run(const std::uint8_t* data, std::size_t size) {
    std::uint8_t script[kScriptEnd] = {};
    for (std::size_t i = 0; i < kScriptEnd; ++i)
      script[i] = static_cast<std::uint8_t>((i < size ? data[i] : 0) ^ (i < sizeof kDefaultScript ? kDefaultScript[i] : 0));
    const std::size_t calls = std::min<std::size_t>(script[0], (kScriptEnd - 1) / kOpBytes);
    for (std::size_t c = 0; c < calls; ++c) {
      const std::uint8_t* op = script + 1 + c * kOpBytes;
      call(static_cast<Op>(op[0] % kOps), op[1], op[2], op[3], static_cast<unsigned>(c));
    }
    for (std::size_t s = 0; s < kSlots; ++s) close_slot(slots_[s]);
  }

 private:
  static const char* path(std::uint8_t b) { return kPaths[b % kPathCount]; }

  void call(Op op, std::uint8_t a, std::uint8_t b, std::uint8_t c, unsigned seed) {
    // VEM_FUZZ_CALLS=1 tells each call on stderr, for a finding replayed.
    static const bool told = std::getenv("VEM_FUZZ_CALLS") != nullptr;
    if (told) std::fprintf(stderr, "call %u: %u (%u %u %u)\n", seed, unsigned{op}, unsigned{a}, unsigned{b}, unsigned{c});
    switch (op) {
      case create:
        open_slot(slots_[b % kSlots], path(a), true);
        break;
      case open_rw:
        open_slot(slots_[b % kSlots], path(a), false);
        break;
      case write:
        write_slot(slots_[a % kSlots], std::uint64_t{b} * 197, std::size_t{c} * 37 + 1, seed);
        break;
      case truncate:
        if (c & 1) truncate_slot(slots_[(c >> 1) % kSlots], std::uint64_t{b} * 151);
        else truncate_path(path(a), std::uint64_t{b} * 151);
        break;
      case rename:
        rename_path(path(a), path(b), c & 1);
        break;
      case unlink:
        unlink_path(path(a));
        break;
      case mkdir:
        mkdir_path(path(a));
        break;
      case rmdir:
        rmdir_path(path(a));
        break;
      case fsync:
        flush_slot(slots_[a % kSlots]);
        break;
      case close:
        close_slot(slots_[a % kSlots]);
        break;
      case kOps:
        break;
    }
  }

  void open_slot(Slot& slot, const char* p, bool make) {
    close_slot(slot);
    const std::string key = key_of(p);
    std::uint64_t h = 0;
    const int r = make ? folder_.create(p, h) : folder_.open(p, O_RDWR, h);
    if (r != 0) return;  // nothing changed on the card
    slot = {true, h, key, {}, true};
    const auto it = model_.tree.find(key);
    if (!make && it != model_.tree.end()) slot.file = it->second;
    // A file the model cannot tell, opened to be written in part, is put as it was on the card.
    if (!make && (it == model_.tree.end() || model_.is_unsure(key))) slot.followed = false;
  }
  void write_slot(Slot& slot, std::uint64_t at, std::size_t n, unsigned seed) {
    if (!slot.open) return;
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((at + i) * 7 + seed * 13);
    const long r = folder_.write(slot.handle, bytes.data(), n, at);
    if (r < 0) return;
    std::string& f = slot.file.bytes;
    const std::size_t done = static_cast<std::size_t>(r);
    if (f.size() < at + done) f.resize(at + done, '\0');
    f.replace(at, done, bytes, 0, done);
  }
  void truncate_slot(Slot& slot, std::uint64_t size) {
    if (!slot.open) return;
    if (folder_.truncate(nullptr, size, &slot.handle) == 0) slot.file.bytes.resize(size, '\0');
  }
  void flush_slot(Slot& slot) {
    if (!slot.open) return;
    const int r = folder_.flush(slot.handle);
    put_taken(slot, r);
  }
  void close_slot(Slot& slot) {
    if (!slot.open) return;
    const int r = folder_.flush(slot.handle);
    folder_.release(slot.handle);
    put_taken(slot, r);
    slot.open = false;
  }
  // A put that succeeded holds the handle's bytes; the put of a handle whose path moved away
  // under it lands where the folder takes it, which the model does not follow.
  void put_taken(Slot& slot, int r) {
    if (!slot.followed) {
      model_.failed(-EIO, {slot.key});
      return;
    }
    if (r == 0) {
      model_.tree[slot.key] = slot.file;
      return;
    }
    model_.failed(r, {slot.key});
  }
  // Handles open on a path a rename, an unlink or a truncate by path changes are no longer
  // followed; true when there was one.
  bool lose_handles(const std::string& key) {
    bool held = false;
    for (Slot& s : slots_)
      if (s.open && under(s.key, key)) {
        s.followed = false;
        held = true;
        model_.failed(-EIO, {s.key});
      }
    return held;
  }

  void truncate_path(const char* p, std::uint64_t size) {
    const std::string key = key_of(p);
    const int r = folder_.truncate(p, size, nullptr);
    // A handle open on the file puts at its close what it holds, which the new size may or may
    // not be part of (a clean one puts nothing).
    lose_handles(key);
    if (r != 0) return model_.failed(r, {key});
    Entry& e = model_.tree[key];
    e.bytes.resize(size, '\0');
  }
  void rename_path(const char* from, const char* to, bool no_replace) {
    const std::string f = key_of(from), t = key_of(to);
    const int r = folder_.rename(from, to, no_replace);
    const bool held_from = f != t && lose_handles(f);
    const bool held = (f != t && lose_handles(t)) || held_from;
    if (r != 0) return model_.failed(r, {f, t});
    if (f != t) model_.move(f, t);
    // A handle open on the file moved puts it under either name.
    if (held) model_.failed(-EIO, {f, t});
  }
  void unlink_path(const char* p) {
    const std::string key = key_of(p);
    const int r = folder_.unlink(p);
    lose_handles(key);
    if (r != 0) return model_.failed(r, {key});
    model_.tree.erase(key);
  }
  void mkdir_path(const char* p) {
    const std::string key = key_of(p);
    const int r = folder_.mkdir(p);
    if (r != 0) return model_.failed(r, {key});
    model_.tree[key] = Entry{true, true, {}};
  }
  void rmdir_path(const char* p) {
    const std::string key = key_of(p);
    const int r = folder_.rmdir(p);
    if (r != 0) return model_.failed(r, {key});
    model_.tree.erase(key);  // what the model holds below it must still show: rmdir takes empty ones
  }

  CardFolder& folder_;
  Model& model_;
  Slot slots_[kSlots];
};

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "folder fuzz: %s\n", what.c_str());
  std::abort();
}

// The mounted card, and what holds on it, read from the image itself.
struct VolumeFacts {
  // Every live entry's chain ends in an end mark, through clusters of its own, as long as its
  // size wants; nothing behind an end mark. On a card that is not, a change may rightly take a
  // cluster the FAT calls free that an entry still runs through, so that the run is judged by
  // the sanitizers and the write guard alone.
  bool sound = true;
  bool shared = false;      // a cluster on the chains of two live entries
  bool behind_end = false;  // a live entry after a directory's end mark
  bool fats_equal = false;
  std::string where;
};

class VolumeReader {
 public:
  explicit VolumeReader(State& st) : st_(st), top_(clus_top(st)) {
    const std::uint32_t fat_secs = st.vol.Fat2_start - st.vol.Fat1_start;
    fat1_ = sectors(st.vol.Fat1_start, fat_secs);
    const std::vector<std::uint8_t> fat2 = sectors(st.vol.Fat2_start, fat_secs);
    facts_.fats_equal = fat1_ == fat2;
    owner_.assign(std::size_t{top_} + 2, 0);
  }
  VolumeFacts facts() {
    dir(sectors(st_.vol.Root_start, st_.vol.Root_secs), "/");
    for (std::size_t i = 0; i < subdirs_.size() && i < kMaxEntries; ++i) {
      const auto [first, name] = subdirs_[i];  // a copy: dir() adds to subdirs_
      std::vector<std::uint8_t> bytes;
      for (std::uint32_t c : chain(first)) {
        const auto more = sectors(cluster_lba(st_, c), st_.vol.Sec_per_clus);
        bytes.insert(bytes.end(), more.begin(), more.end());
      }
      dir(bytes, name);
    }
    return facts_;
  }

 private:
  std::vector<std::uint8_t> sectors(std::uint32_t first, std::uint32_t count) {
    std::vector<std::uint8_t> out(std::size_t{count} * 512);
    if (!out.empty() && ::pread(image_fd(), out.data(), out.size(), off_t{first} * 512) != static_cast<ssize_t>(out.size()))
      out.clear();
    return out;
  }
  std::uint16_t next(std::uint32_t c) const { return 2 * c + 1 < fat1_.size() ? ld16(fat1_.data() + 2 * c) : 0xFFFF; }
  bool in(std::uint32_t c) const { return c >= 2 && c < top_ + 2; }
  // The chain from c, as far as it runs through clusters of the volume, each once; `ends` tells
  // whether it ended in an end mark there.
  std::vector<std::uint32_t> chain(std::uint32_t c, bool* ends = nullptr) const {
    std::vector<std::uint32_t> out;
    std::vector<bool> seen(std::size_t{top_} + 2);
    while (in(c) && !seen[c] && out.size() < 65536) {
      seen[c] = true;
      out.push_back(c);
      c = next(c);
    }
    if (ends) *ends = c >= 0xFFF8;
    return out;
  }
  void dir(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    bool ended = false;
    for (std::size_t at = 0; at + kEntry <= bytes.size(); at += kEntry) {
      const std::uint8_t* e = bytes.data() + at;
      const std::uint8_t first = e[dir_entry::name], attr = e[dir_entry::attr];
      if (first == kEndMark) {
        ended = true;
        continue;
      }
      const std::string shown(reinterpret_cast<const char*>(e), dir_entry::short_len);
      if (first == kDeleted || attr == kAttrLfn) continue;
      // Behind the end mark, whatever its attributes: the folder lists such entries.
      if (!ended && ((attr & kAttrLabel) || shown == ".          " || shown == "..         ")) continue;
      if (ended) {
        facts_.behind_end = true;
        facts_.sound = false;
        facts_.where += " " + name + ":" + shown + " behind the end mark;";
        continue;
      }
      const std::uint32_t c = ld16(e + dir_entry::cluster), size = ld32(e + dir_entry::size);
      const std::uint32_t cluster_bytes = std::uint32_t{st_.vol.Sec_per_clus} * 512;
      if (c == 0) {
        facts_.sound &= size == 0 || (attr & kAttrDir);
        continue;
      }
      bool ends = false;
      const std::vector<std::uint32_t> clusters = chain(c, &ends);
      facts_.sound &= ends && ((attr & kAttrDir) || clusters.size() == (std::uint64_t{size} + cluster_bytes - 1) / cluster_bytes);
      ++entries_;
      for (std::uint32_t k : clusters) {
        if (owner_[k] != 0 && owner_[k] != entries_) {
          facts_.shared = true;
          facts_.sound = false;
          facts_.where += " " + name + ":" + shown + " on cluster " + std::to_string(k) + " of another entry;";
          break;
        }
        owner_[k] = entries_;
      }
      if ((attr & kAttrDir) && subdirs_.size() < kMaxEntries &&
          std::none_of(subdirs_.begin(), subdirs_.end(), [&](const auto& d) { return d.first == c; }))
        subdirs_.emplace_back(c, name + shown + "/");
    }
  }

  State& st_;
  std::uint32_t top_;
  std::vector<std::uint8_t> fat1_;
  std::vector<std::uint32_t> owner_;
  std::uint32_t entries_ = 0;
  std::vector<std::pair<std::uint32_t, std::string>> subdirs_;
  VolumeFacts facts_;
};

std::string shown(const Entry& e) {
  return e.dir ? "a directory" : "a file of " + std::to_string(e.bytes.size()) + " bytes";
}

// The tree after the mount again against the model.
void judge_tree(const Model& model, const Tree& now) {
  for (const auto& [key, want] : model.tree) {
    if (model.is_unsure(key)) continue;
    const auto it = now.find(key);
    if (it == now.end()) finding(key + " is gone (the calls left " + shown(want) + ")");
    const Entry& got = it->second;
    if (got.dir != want.dir || (!got.dir && got.bytes_known && want.bytes_known && got.bytes != want.bytes))
      finding(key + " is " + shown(got) + " where the calls left " + shown(want) +
              (got.dir == want.dir ? " (other bytes)" : ""));
  }
  for (const auto& [key, got] : now)
    if (!model.tree.count(key) && !model.is_loose(parent_key(key)) && !model.is_unsure(key))
      finding(key + " (" + shown(got) + ") appeared, which no call made");
}

void judge_volume(const VolumeFacts& before, const VolumeFacts& after, bool clean) {
  if (after.shared) finding("two live entries on one cluster:" + after.where);
  if (after.behind_end) finding("a live entry behind the end mark:" + after.where);
  if (clean && before.fats_equal && !after.fats_equal) finding("FAT 2 differs from FAT 1 after a run no call of which failed");
}

// The one program the runs share (as in volume_script.cpp): built once, put back to its start
// after each input.
class Program {
 public:
  Program() : guard_(new Guard(card_config())), session_(ui_, std::unique_ptr<Driver>(guard_)), scratch_(make_temp_dir("vem-folder-fuzz")) {}

  RunTrace run(const std::uint8_t* data, std::size_t size) {
    load_image(data, size);
    guard_->bound_to(data, size);
    guard_->emu().restart(link_fault(data, size));
    start();
    RunTrace trace;
    if (session_.state().vol.Vol_mounted == 1) {
      Model model;
      VolumeFacts before = VolumeReader(session_.state()).facts();
      bool clean = true;
      {
        CardFolder folder(session_, log_, CardFolder::Access::read_write, scratch_);
        model.tree = TreeReader(folder, model.unsure).read();
        const std::set<std::string> unsure_at_start = model.unsure;
        Calls(folder, model).run(data, size);
        clean = model.unsure == unsure_at_start;
      }
      trace = guard_->trace;
      // The judge's mount, on a link without faults, as a program started afresh makes it.
      session_.reset();
      guard_->emu().restart({});
      start();
      if (session_.state().vol.Vol_mounted != 1) finding("the card no longer mounts");
      const VolumeFacts after = VolumeReader(session_.state()).facts();
      CardFolder judge(session_, log_, CardFolder::Access::read_only, scratch_);
      std::set<std::string> unreadable;
      const Tree now = TreeReader(judge, unreadable).read();
      for (const std::string& k : unreadable) model.unsure.insert(k);
      if (before.sound) {
        judge_tree(model, now);
        judge_volume(before, after, clean);
      }
    } else {
      trace = guard_->trace;
    }
    ui_ = ScriptedUi{};
    guard_->emu().restart({});
    session_.reset();
    return trace;
  }

 private:
  void start() {
    const auto fixed = [] { return local_time(2007, 6, 7, 14, 35, 42); };
    session_.set_clock(fixed);
    session_.make_dir().set_clock(fixed);
    ui_.yes_no_cancel.assign(8, Answer::yes);  // a file written over is replaced, as the server answers
    session_.dispatch(ctl::Button18Click);     // Ident PCC: identifies and mounts
  }

  ScriptedUi ui_;
  Guard* guard_;  // owned by the Session
  Session session_;
  ServerLog log_;
  std::string scratch_;
};

}  // namespace

RunTrace run_folder_script(const std::uint8_t* data, std::size_t size) {
  static Program program;
  return program.run(data, size);
}

}  // namespace vem::fuzz
