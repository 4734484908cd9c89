#include "folder/card_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/cp1250.h"
#include "fat/dir_search.h"
#include "fat/entry_names.h"
#include "fat/fat_table.h"
#include "fat/names.h"
#include "fat/new_names.h"
#include "fat/volume.h"
#include "folder/fat_time.h"
#include "folder/folder_names.h"
#include "records/dir_entries.h"

namespace vem {
namespace {


// Every cluster of the volume whose FAT entry is 0, its last one too, as other systems count them.
std::uint32_t free_clusters(State& st) {
  const FatTable fat = fat_table(st);
  std::uint32_t free = 0;
  // Cluster numbers start at 2, so a volume of 100 clusters has numbers 2 to 101 and the loop
  // stops before 102.
  for (std::uint32_t c = 2; c < clus_top(st) + 2; ++c)
    if (fat.get(c) == 0) ++free;
  return free;
}

// "/REC/A.WAV" gives "A.WAV". Without a slash rfind gives npos, npos + 1 wraps to 0, and the whole
// string is returned.
std::string last_part(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A private folder for gathered writes, with "put" inside, where a file is named as on the card.
std::string make_scratch(const std::string& under) {
  std::string pattern = under + "/vemctl-folder-XXXXXX";
  // mkdtemp writes the chosen letters over the six X characters, so it needs a writable buffer
  // ended by a zero.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) return {};
  const std::string made = name.data();
  // Without "put" the folder is of no use, so it is removed again; the empty string tells the
  // constructor that nothing was made.
  if (::mkdir((made + "/put").c_str(), 0700) != 0) {
    ::rmdir(made.c_str());
    return {};
  }
  return made;
}

}  // namespace

CardFolder::CardFolder(Session& session, ServerLog& log, Access access, const std::string& scratch)
    : session_(session),
      reader_(session, log),
      tree_(reader_),
      writer_(session, reader_),
      access_(access),
      scratch_(access == Access::read_write ? make_scratch(scratch) : std::string()) {
  if (access_ == Access::read_write && scratch_.empty())
    log.line(Reason(Why::no_scratch_folder, {pc(scratch)}));
  // The FAT read again from the card knows nothing of the clusters the open files hold.
  writer_.on_fat_reload([this] {
    for (auto& [handle, file] : files_)
      if (file.stream) file.stream->mark();
  });
}

CardFolder::~CardFolder() {
  // The open files go first, because rmdir removes only empty folders and the pending files were
  // made in scratch_.
  files_.clear();
  if (scratch_.empty()) return;
  ::rmdir((scratch_ + "/put").c_str());
  ::rmdir(scratch_.c_str());
}

// Checked before a call changes anything. The order decides the error: read-only access answers
// -EROFS before the empty scratch_, which it also has, could turn that into -EIO.
int CardFolder::writable() const {
  if (access_ == Access::read_only) return -EROFS;
  if (scratch_.empty()) return -EIO;
  return reader_.usable();
}

CardFolder::OpenFile* CardFolder::pending_at(const std::string& path) {
  // Paths name files as names do: exactly, else without case.
  const auto it = find_fat_name(files_.begin(), files_.end(), path, [](const auto& open) {
    return open.second.writing() ? std::string_view(open.second.path) : std::string_view();
  });
  return it == files_.end() ? nullptr : &it->second;
}

int CardFolder::answer(const std::function<int()>& call) {
  {
    const std::lock_guard lock(mutex_);
    const CardReader::CacheOnly cache_only;
    if (const int r = call(); r != -EAGAIN) return r;
  }
  const std::lock_guard link(link_);
  const std::lock_guard lock(mutex_);
  return call();
}

int CardFolder::parent_of(const std::string& path, Node& dir, std::string& card_name, std::u16string* units) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return -EINVAL;
  if (const int r = tree_.find(path.substr(0, slash), dir); r != 0) return r;
  if (!dir.directory()) return -ENOTDIR;
  return card_name_of(path.substr(slash + 1), card_name, units);
}

int CardFolder::new_spelling(const Node& dir, const std::string& card_name) {
  // The operations find entries by the recorder list's names, in which "_" stands for itself:
  // an entry listed so would be taken for the new one.
  const std::vector<Node>* nodes = nullptr;
  if (const int r = tree_.list(dir, nodes); r != 0) return r;
  for (const Node& n : *nodes)
    if (same_shown_name(n.listed, card_name)) {
      reader_.log().line(Reason(Why::name_listed_already, {w(card_name)}));
      return -EEXIST;
    }
  return 0;
}

void CardFolder::fill_stat(const Node& node, struct stat& out) const {
  const State& st = reader_.state();
  const std::uint32_t cluster_bytes = std::uint32_t{st.vol.Sec_per_clus} * kSector;
  out = {};
  if (node.directory()) {
    out.st_mode = S_IFDIR | 0755;
    out.st_nlink = 2;
    // A FAT directory entry gives no length for a directory, so one cluster is shown.
    out.st_size = cluster_bytes;
  } else {
    out.st_mode = S_IFREG | 0644;
    out.st_nlink = 1;
    out.st_size = node.size;
  }
  // Clears the write bits for everyone: 0644 becomes 0444, and 0755 becomes 0555.
  if (node.attr & kAttrReadOnly) out.st_mode &= ~static_cast<mode_t>(0222);
  out.st_uid = ::getuid();
  out.st_gid = ::getgid();
  out.st_blksize = cluster_bytes;
  // What the file takes on the volume: whole clusters, counted in 512-byte blocks.
  const std::uint64_t bytes = static_cast<std::uint64_t>(out.st_size);
  // Rounds up: 40000 bytes in clusters of 32768 take 2 clusters, shown as 128 blocks. The test for
  // 0 avoids a division by zero when no geometry is set.
  const std::uint64_t clusters = cluster_bytes ? (bytes + cluster_bytes - 1) / cluster_bytes : 0;
  out.st_blocks = static_cast<blkcnt_t>(clusters * cluster_bytes / 512);
  out.st_mtim.tv_sec = out.st_atim.tv_sec = out.st_ctim.tv_sec = node.mtime;
}

int CardFolder::getattr(const char* path, struct stat& out) {
  return answer([&] {
    if (const int r = reader_.usable(); r != 0) return r;
    if (const OpenFile* file = pending_at(path); file && file->dirty) {
      // What the card gets on close: the size written so far, and the time the put or the
      // commit gives it.
      Node node;
      node.size = static_cast<std::uint32_t>(file->pending ? file->pending->size() : file->shown_size);
      node.mtime = as_fat_keeps(file->pending ? file->pending->time() : file->mtime.value_or(file->shown_time));
      fill_stat(node, out);
      return 0;
    }
    Node node;
    if (const int r = tree_.find(path, node); r != 0) return r;
    fill_stat(node, out);
    return 0;
  });
}

int CardFolder::readdir(const char* path, const std::function<void(const std::string&, const struct stat&)>& add) {
  return answer([&] {
    if (const int r = reader_.usable(); r != 0) return r;
    Node dir;
    if (const int r = tree_.find(path, dir); r != 0) return r;
    if (!dir.directory()) return -ENOTDIR;
    const std::vector<Node>* nodes = nullptr;
    if (const int r = tree_.list(dir, nodes); r != 0) return r;
    struct stat st {};
    fill_stat(dir, st);
    add(".", st);
    add("..", st);
    for (const Node& n : *nodes) {
      fill_stat(n, st);
      add(n.name, st);
    }
    return 0;
  });
}

int CardFolder::open(const char* path, int flags, std::uint64_t& handle) {
  return answer([&] {
    if (const int r = reader_.usable(); r != 0) return r;
    Node node;
    std::string shown;
    if (const int r = tree_.find(path, node, &shown); r != 0) return r;
    return open_existing(shown, node, flags, handle);
  });
}

int CardFolder::open_existing(const std::string& shown, const Node& node, int flags, std::uint64_t& handle) {
  if (node.directory()) return -EISDIR;
  if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC)) {
    if (const int r = writable(); r != 0) return r;
    const bool empty = (flags & O_TRUNC) != 0;
    if (const int r = open_for_writing(shown, &node, empty, handle); r != 0) return r;
    files_[handle].dirty = empty && node.size != 0;
    return 0;
  }
  handle = next_handle_++;
  files_[handle].path = shown;
  files_[handle].reader = std::make_unique<FileReader>(reader_, node);
  return 0;
}

int CardFolder::create(const char* path, std::uint64_t& handle, int flags) {
  return answer([&] {
    if (const int r = writable(); r != 0) return r;
    Node dir, node;
    std::string card_name, shown;
    // A name the card has, in this case or another, is that entry: opened as asked, never replaced.
    const int found = tree_.find(path, node, &shown);
    if (found == -EAGAIN) return found;
    if (found == 0) {
      if (flags & O_EXCL) return -EEXIST;
      return open_existing(shown, node, flags, handle);
    }
    std::u16string units;
    if (const int r = parent_of(path, dir, card_name, &units); r != 0) return r;
    if (const int r = open_for_writing(path, nullptr, true, handle); r != 0) return r;
    files_[handle].dirty = true;  // even an empty file is to appear
    return 0;
  });
}

int CardFolder::open_for_writing(const std::string& path, const Node* existing, bool empty, std::uint64_t& handle) {
  if (empty) {
    // Nothing of the old file is kept: the new one goes straight to free clusters.
    handle = next_handle_++;
    files_[handle].path = path;
    files_[handle].stream = std::make_unique<CardStream>(session_, reader_);
    files_[handle].changes_before = writer_.changes();
    return 0;
  }
  std::unique_ptr<PendingFile> pending = PendingFile::make(scratch_);
  if (!pending) {
    const int err = errno;
    reader_.log().line(Reason(Why::no_write_gathered, {pc(scratch_), pc(std::strerror(err))}));
    return -err;
  }
  if (existing && !empty) {
    // The whole file as it is, so that the put that follows keeps what was not written over.
    FileReader old(reader_, *existing);
    std::vector<char> piece(kWindowSectors * kSector);
    for (std::uint64_t at = 0; at < existing->size;) {
      const long n = old.read(at, piece.size(), piece.data());
      if (n < 0) return static_cast<int>(n);
      if (n == 0) return -EIO;
      if (const long w = pending->write(piece.data(), static_cast<std::size_t>(n), at); w < 0)
        return static_cast<int>(w);
      at += static_cast<std::uint64_t>(n);
    }
  }
  handle = next_handle_++;
  files_[handle].path = path;
  files_[handle].pending = std::move(pending);
  return 0;
}

long CardFolder::read(std::uint64_t handle, char* out, std::size_t size, std::uint64_t offset) {
  long n = 0;
  const int r = answer([&]() -> int {
    if (const int bad = reader_.usable(); bad != 0) return bad;
    const auto it = files_.find(handle);
    if (it == files_.end()) return -EBADF;
    OpenFile& file = it->second;
    if (file.pending) {
      n = file.pending->read(out, size, offset);
    } else if (file.stream) {
      // A stream is the writer's while it holds the link.
      if (CardReader::CacheOnly::on()) return -EAGAIN;
      n = file.stream->read(out, size, offset);
    } else if (!file.reader) {
      // The file was replaced or deleted since it was opened: its clusters may hold another's now.
      return -EIO;
    } else {
      // A window given up half way would forget how far reads had followed on.
      if (CardReader::CacheOnly::on() && !file.reader->holds(offset, size)) return -EAGAIN;
      n = file.reader->read(offset, size, out);
    }
    return n < 0 ? static_cast<int>(n) : 0;
  });
  return r != 0 ? r : n;
}

long CardFolder::write(std::uint64_t handle, const char* data, std::size_t size, std::uint64_t offset,
                       const StopAsked& stop) {
  OpenFile* file = nullptr;
  {
    const std::lock_guard lock(mutex_);
    if (const int r = reader_.usable(); r != 0) return r;
    const auto it = files_.find(handle);
    if (it == files_.end() || !it->second.writing()) return -EBADF;
    file = &it->second;
    if (file->given_up) return -EIO;
    if (file->pending) {
      // Gathered on the PC: the link is not needed.
      const long n = file->pending->write(data, size, offset);
      if (n > 0) file->dirty = true;
      return n;
    }
  }
  // Only this handle's writes, its flush and its release touch its stream, and each holds the
  // link: the records are taken again only to show what the write did.
  const std::lock_guard link(link_);
  if (file->committed) {
    const std::lock_guard lock(mutex_);
    if (const int r = gather(*file); r != 0) return r;
    const long n = file->pending->write(data, size, offset);
    if (n > 0) file->dirty = true;
    return n;
  }
  const long n = file->stream->write(data, size, offset, stop);
  const std::lock_guard lock(mutex_);
  if (n > 0) {
    file->dirty = true;
    file->shown_size = file->stream->size();
    file->shown_time = file->stream->changed_at();
  }
  // A write cut off half way leaves the file in no state to be committed, and one the card has
  // no room for leaves it never whole: either is given up, its clusters free again.
  if (n < 0 && n != -EFBIG) give_up(*file);
  return n;
}

int CardFolder::make_way(const std::string& path, const Node& dir, const std::string& card_name,
                         const std::u16string& units) {
  if (units.empty()) return 0;
  // Such a name is written in two steps, the entry under card_name and then its long name. An
  // entry of it goes under card_name first, so that the change finds it and replaces it.
  if (const int r = new_spelling(dir, card_name); r != 0) return r;
  Node node;
  if (tree_.find(path, node) != 0) return 0;
  const int r = writer_.rename(dir, node, dir, card_name);
  refresh(dir.cluster);
  return r;
}

int CardFolder::place_of(OpenFile& file, Place& out) {
  file.dirty = false;  // a failure is reported once, by the call that met it
  if (const int r = parent_of(file.path, out.dir, out.card_name, &out.units); r != 0) return r;
  return make_way(file.path, out.dir, out.card_name, out.units);
}

int CardFolder::put(OpenFile& file) {
  Place place;
  if (const int r = place_of(file, place); r != 0) return r;
  const auto& [dir, card_name, units] = place;
  if (const int r = file.pending->settle_time(); r != 0) return r;
  const std::string staged = scratch_ + "/put/" + to_utf8(card_name);
  ::unlink(staged.c_str());
  if (::link(file.pending->path().c_str(), staged.c_str()) != 0) return -errno;
  int r = writer_.put(dir, staged);
  if (r == 0) r = writer_.respell(dir, card_name, units);
  ::unlink(staged.c_str());
  changed(dir.cluster, file.path);
  return r;
}

int CardFolder::commit(OpenFile& file) {
  Place place;
  if (const int r = place_of(file, place); r != 0) return r;
  const auto& [dir, card_name, units] = place;
  // A file it replaces leaves its clusters taken where another entry of the card uses them too.
  std::vector<std::uint16_t> elsewhere;
  if (Node old; tree_.find(file.path, old) == 0)
    if (const int r = tree_.chains(dir.cluster, elsewhere); r != 0) return r;
  if (const int r = file.stream->settle(); r != 0) {
    give_up(file);
    return r;
  }
  bool listed = false;
  int r = writer_.commit_file(dir, card_name, file.stream->first_cluster(),
                              static_cast<std::uint32_t>(file.stream->size()),
                              file.mtime.value_or(file.stream->changed_at()), elsewhere, listed);
  if (r == 0) r = writer_.respell(dir, card_name, units);
  if (listed) {
    file.stream->hand_over();
    file.committed = true;
  } else {
    give_up(file);
  }
  changed(dir.cluster, file.path);
  return r;
}

int CardFolder::store(OpenFile& file) { return file.stream ? commit(file) : put(file); }

void CardFolder::give_up(OpenFile& file) {
  file.dirty = false;
  file.given_up = true;
  if (!file.stream || file.stream->first_cluster() == 0) return;
  file.stream->drop();
  // Another change may have written the FAT meanwhile, the clusters taken in it: they go free
  // on the card too.
  if (writer_.changes() != file.changes_before && reader_.usable() == 0 && !session_.writeback().Zapis_FAT())
    reader_.log().line(Reason(Why::clusters_may_stay_taken, {pc(file.path)}));
}

int CardFolder::gather(OpenFile& file) {
  file.committed = false;
  file.stream.reset();
  Node node;
  if (const int r = tree_.find(file.path, node); r != 0) return r;
  std::uint64_t handle = 0;
  if (const int r = open_for_writing(file.path, &node, false, handle); r != 0) return r;
  file.pending = std::move(files_[handle].pending);
  files_.erase(handle);
  return 0;
}

// When writer_ still holds this directory, the cached list is rebuilt from Dir_buf without another
// read from the card; otherwise it is dropped.
void CardFolder::refresh(std::uint16_t dir_cluster) {
  const State& st = session_.state();
  if (writer_.holds(dir_cluster))
    tree_.take(dir_cluster, st.Dir_buf.data(), st.dir.Dir_count);  // read again by the change itself
  else
    tree_.forget(dir_cluster);
}

// Called whether or not the change succeeded. A dropped reader makes later reads through its
// handle fail with -EIO, and path stays in written_ for keeps_cache.
void CardFolder::changed(std::uint16_t dir_cluster, const std::string& path) {
  refresh(dir_cluster);
  written_.insert(path);
  for (auto& [handle, file] : files_)
    if (file.reader && file.path == path) file.reader.reset();
}

int CardFolder::flush(std::uint64_t handle, const StopAsked& stop) {
  const std::lock_guard link(link_);
  const std::lock_guard lock(mutex_);
  const auto it = files_.find(handle);
  if (it == files_.end()) return -EBADF;
  // A file whose write failed was given up: its fsync and its close say so, as every later one.
  if (it->second.given_up) return -EIO;
  if (!it->second.dirty) return 0;
  if (const int r = reader_.usable(); r != 0) return r;
  // A program killed between two writes closes its file on the way out: it is given up, as
  // when the kill came during a write.
  if (stop && stop()) {
    give_up(it->second);
    return -EINTR;
  }
  return store(it->second);
}

int CardFolder::release(std::uint64_t handle) {
  const std::lock_guard link(link_);
  const std::lock_guard lock(mutex_);
  const auto it = files_.find(handle);
  if (it == files_.end()) return 0;
  // Nobody hears how a release ends: a failure goes into the log.
  if (it->second.dirty && reader_.usable() == 0)
    if (const int r = store(it->second); r != 0)
      reader_.log().line(Reason(Why::file_not_written, {pc(it->second.path), pc(std::strerror(-r))}));
  if (it->second.stream) give_up(it->second);  // what was not committed
  files_.erase(it);
  return 0;
}

int CardFolder::truncate(const char* path, std::uint64_t size, const std::uint64_t* handle) {
  const std::lock_guard link(link_);
  const std::lock_guard lock(mutex_);
  if (const int r = writable(); r != 0) return r;
  if (handle) {
    const auto it = files_.find(*handle);
    if (it != files_.end() && it->second.committed)
      if (const int r = gather(it->second); r != 0) return r;
    if (it != files_.end() && it->second.writing() && !it->second.given_up) {
      OpenFile& file = it->second;
      if (const int r = file.pending ? file.pending->resize(size) : file.stream->resize(size); r != 0) return r;
      file.dirty = true;
      if (file.stream) {
        file.shown_size = file.stream->size();
        file.shown_time = file.stream->changed_at();
      }
      return 0;
    }
  }
  Node node;
  std::string shown;
  if (const int r = tree_.find(path, node, &shown); r != 0) return r;
  if (node.directory()) return -EISDIR;
  if (node.size == size) return 0;
  std::uint64_t h = 0;
  if (const int r = open_for_writing(shown, &node, size == 0, h); r != 0) return r;
  OpenFile& file = files_[h];
  int r = 0;
  if (file.stream) {
    file.mtime = node.mtime;  // a size changed alone keeps the time
    r = commit(file);
  } else if ((r = file.pending->resize(size)) == 0) {
    file.pending->set_time(node.mtime);
    r = put(file);
  }
  files_.erase(h);
  return r;
}

int CardFolder::unlink(const char* path) {
  const std::lock_guard link(link_);
  const std::lock_guard lock(mutex_);
  if (const int r = writable(); r != 0) return r;
  Node dir, node;
  std::string shown;
  if (const int r = tree_.find(path, node, &shown); r != 0) return r;
  if (node.directory()) return -EISDIR;
  if (const int r = tree_.find(std::string_view(path).substr(0, std::string_view(path).rfind('/')), dir); r != 0)
    return r;
  // Its clusters are freed only when no entry anywhere on the card uses them too.
  std::vector<std::uint16_t> elsewhere;
  if (const int r = tree_.chains(dir.cluster, elsewhere); r != 0) return r;
  const int r = writer_.remove(dir, node, elsewhere);
  changed(dir.cluster, shown);
  return r;
}

int CardFolder::mkdir(const char* path) {
  const std::lock_guard link(link_);
  const std::lock_guard lock(mutex_);
  if (const int r = writable(); r != 0) return r;
  Node dir, node;
  std::string card_name;
  std::u16string units;
  if (tree_.find(path, node) == 0) return -EEXIST;  // in this case or another
  if (const int r = parent_of(path, dir, card_name, &units); r != 0) return r;
  if (!units.empty())
    if (const int r = new_spelling(dir, card_name); r != 0) return r;
  int r = writer_.make_dir(dir, card_name);
  if (r == 0) r = writer_.respell(dir, card_name, units);
  changed(dir.cluster, path);
  return r;
}

int CardFolder::rmdir(const char* path) {
  const std::lock_guard link(link_);
  const std::lock_guard lock(mutex_);
  if (const int r = writable(); r != 0) return r;
  Node dir, node;
  if (const int r = tree_.find(path, node); r != 0) return r;
  if (!node.directory()) return -ENOTDIR;
  if (node.cluster == 0) return -EBUSY;
  if (const int r = tree_.find(std::string_view(path).substr(0, std::string_view(path).rfind('/')), dir); r != 0)
    return r;
  const int r = writer_.remove(dir, node, {});
  changed(dir.cluster, path);
  tree_.forget(node.cluster);  // a later directory may start at its cluster
  return r;
}

int CardFolder::rename(const char* from, const char* to, bool no_replace) {
  const std::lock_guard link(link_);
  const std::lock_guard lock(mutex_);
  if (const int r = writable(); r != 0) return r;
  Node from_dir, node, to_dir, target;
  std::string card_name, shown;
  if (const int r = tree_.find(from, node, &shown); r != 0) return r;
  if (node.directory() && node.cluster == 0) return -EBUSY;
  if (const int r = tree_.find(std::string_view(from).substr(0, std::string_view(from).rfind('/')), from_dir); r != 0)
    return r;
  std::u16string units;
  if (const int r = parent_of(to, to_dir, card_name, &units); r != 0) return r;
  bool exists = tree_.find(to, target) == 0;
  if (exists && to_dir.cluster == from_dir.cluster && target.slot == node.slot) {
    // Its own name: in another case it is a new name for it (mv casey CASEY), else nothing to do.
    if (last_part(to) == node.name) return 0;
    exists = false;
  }
  if (exists && no_replace) return -EEXIST;
  // The card's operations find the file to replace by the recorder list's name, whose case they
  // fold for ASCII letters alone: one found by a Polish letter's case is named as it is listed.
  if (exists && !target.directory() && !same_shown_name(card_name, target.listed)) {
    card_name = target.listed;
    Pomin_biale_znaki(card_name);
  }
  if (!units.empty()) {
    if (exists) return -EINVAL;  // the operations would not find the file it is to replace
    if (const int r = new_spelling(to_dir, card_name); r != 0) return r;
  }
  if (exists && target.directory() && !node.directory()) return -EISDIR;
  if (exists && !target.directory() && node.directory()) return -ENOTDIR;
  // A file still being written moves once it is on the card.
  if (OpenFile* file = pending_at(from); file && file->dirty) {
    if (const int r = store(*file); r != 0) return r;
    // The put or the commit made a new entry in place of the old one: the rename takes that one.
    if (const int r = tree_.find(shown, node); r != 0) return r;
  }
  int r = writer_.rename(from_dir, node, to_dir, card_name);
  if (r == 0) r = writer_.respell(to_dir, card_name, units);
  changed(from_dir.cluster, shown);
  changed(to_dir.cluster, to);
  for (auto& [handle, file] : files_)
    if (file.path == shown) file.path = to;  // what is written through it goes under the new name
  return r;
}

int CardFolder::utimens(const char* path, std::time_t mtime) {
  const std::lock_guard link(link_);
  const std::lock_guard lock(mutex_);
  if (const int r = writable(); r != 0) return r;
  if (OpenFile* file = pending_at(path); file && file->dirty) {
    // The put or the commit takes it.
    if (file->pending) file->pending->set_time(mtime);
    file->mtime = mtime;
    return 0;
  }
  Node dir, node;
  if (const int r = tree_.find(path, node); r != 0) return r;
  if (node.directory() && node.cluster == 0) return 0;  // the root has no entry
  if (const int r = tree_.find(std::string_view(path).substr(0, std::string_view(path).rfind('/')), dir); r != 0)
    return r;
  const int r = writer_.set_time(dir, node, mtime);
  refresh(dir.cluster);
  return r;
}

int CardFolder::chmod(const char* path, mode_t mode) {
  const std::lock_guard link(link_);
  const std::lock_guard lock(mutex_);
  if (const int r = writable(); r != 0) return r;
  if (pending_at(path)) return 0;  // not on the card yet
  Node dir, node;
  if (const int r = tree_.find(path, node); r != 0) return r;
  const bool read_only = (mode & 0222) == 0;
  if (node.directory() || read_only == ((node.attr & kAttrReadOnly) != 0)) return 0;
  if (const int r = tree_.find(std::string_view(path).substr(0, std::string_view(path).rfind('/')), dir); r != 0)
    return r;
  const int r = writer_.set_read_only(dir, node, read_only);
  refresh(dir.cluster);
  return r;
}

int CardFolder::chmod_or_chown(const char* path) {
  return answer([&] {
    if (const int r = writable(); r != 0) return r;
    if (pending_at(path)) return 0;
    Node node;
    return tree_.find(path, node);
  });
}

bool CardFolder::keeps_cache(const char* path) {
  const std::lock_guard lock(mutex_);
  // Under any case of its name: the kernel keeps each spelling's data apart.
  return std::none_of(written_.begin(), written_.end(), [&](const std::string& w) { return same_fat_name(w, path); });
}

int CardFolder::statfs(struct statvfs& out) {
  const std::lock_guard link(link_);
  const std::lock_guard lock(mutex_);
  if (const int r = reader_.usable(); r != 0) return r;
  State& st = session_.state();
  const std::uint32_t cluster_bytes = std::uint32_t{st.vol.Sec_per_clus} * kSector;
  out = {};
  out.f_bsize = out.f_frsize = cluster_bytes;
  out.f_blocks = clus_top(st);
  out.f_bfree = out.f_bavail = free_clusters(st);
  out.f_namemax = kNewNameMax;  // the characters a new name may have, as create and mkdir take them
  out.f_flag = access_ == Access::read_only ? ST_RDONLY : 0;
  return 0;
}

}  // namespace vem
