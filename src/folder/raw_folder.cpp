/*
 * Answers file system calls over a flat list of drive files. Paths are looked up by name, and open
 * turns one into an index that read and write use from then on. One mutex is held for the whole of
 * each call that looks at the list or moves sectors, so transfers do not overlap. Writability is
 * decided here, before RawSectors is asked for anything.
 */
#include "folder/raw_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vem {

// The list is filled once and not changed later, so pointers from find and indexes from open stay
// valid as long as the folder.
RawFolder::RawFolder(Session& session, ServerLog& log, Access access)
    : sectors_(session, log), access_(access), files_(find_raw_files(session, log)), mounted_at_(std::time(nullptr)) {}

const RawFile* RawFolder::find(const char* path) const {
  // "/" passes this test but matches no file, so callers that accept the folder itself compare for
  // it separately.
  if (!path || path[0] != '/') return nullptr;
  for (const RawFile& f : files_)
    if (f.name == path + 1) return &f;
  return nullptr;
}

// No file: the folder itself.
void RawFolder::fill_stat(const RawFile* file, struct stat& out) const {
  out = {};
  const mode_t write_bits = access_ == Access::read_write ? 0200 : 0;
  if (file) {
    out.st_mode = S_IFREG | 0444 | write_bits;
    out.st_nlink = 1;
    out.st_size = static_cast<off_t>(file->bytes());
    out.st_blocks = static_cast<blkcnt_t>(file->sectors);
  } else {
    out.st_mode = S_IFDIR | 0555 | write_bits;
    out.st_nlink = 2;
  }
  out.st_blksize = static_cast<blksize_t>(kSector);
  out.st_uid = ::getuid();
  out.st_gid = ::getgid();
  // Writes do not move these times; they stay at the moment the folder was set up.
  out.st_mtime = out.st_atime = out.st_ctime = mounted_at_;
}

int RawFolder::getattr(const char* path, struct stat& out) {
  const std::lock_guard lock(mutex_);
  if (std::strcmp(path, "/") == 0) {
    fill_stat(nullptr, out);
    return 0;
  }
  const RawFile* file = find(path);
  if (!file) return -ENOENT;
  fill_stat(file, out);
  return 0;
}

int RawFolder::readdir(const char* path, const std::function<void(const std::string&, const struct stat&)>& add) {
  const std::lock_guard lock(mutex_);
  if (std::strcmp(path, "/") != 0) return find(path) ? -ENOTDIR : -ENOENT;
  struct stat st {};
  fill_stat(nullptr, st);
  add(".", st);
  add("..", st);
  for (const RawFile& f : files_) {
    fill_stat(&f, st);
    // Runs with the mutex held, which is not recursive: add must not call back into the folder.
    add(f.name, st);
  }
  return 0;
}

int RawFolder::open(const char* path, int flags, std::uint64_t& handle) {
  const std::lock_guard lock(mutex_);
  const RawFile* file = find(path);
  if (!file) return std::strcmp(path, "/") == 0 ? -EISDIR : -ENOENT;
  // O_TRUNC counts as writing even together with O_RDONLY.
  if (((flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC)) && access_ != Access::read_write) return -EROFS;
  if (const int r = sectors_.usable(); r != 0) return r;
  // The distance from the list's start: with card.img, card-1.img and disk.img listed, disk.img
  // gets 2.
  handle = static_cast<std::uint64_t>(file - files_.data());
  return 0;
}

long RawFolder::read(std::uint64_t handle, char* out, std::size_t size, std::uint64_t offset) {
  const std::lock_guard lock(mutex_);
  if (handle >= files_.size()) return -EBADF;
  return sectors_.read(files_[handle], offset, size, out);
}

long RawFolder::write(std::uint64_t handle, const char* data, std::size_t size, std::uint64_t offset) {
  const std::lock_guard lock(mutex_);
  if (handle >= files_.size()) return -EBADF;
  if (access_ != Access::read_write) return -EROFS;
  return sectors_.write(files_[handle], offset, size, data);
}

int RawFolder::truncate(const char* path, std::uint64_t size) {
  const std::lock_guard lock(mutex_);
  const RawFile* file = find(path);
  if (!file) return -ENOENT;
  if (access_ != Access::read_write) return -EROFS;
  // Setting the size it already has succeeds without touching the drive.
  return size == file->bytes() ? 0 : -EINVAL;
}

// Needs no lock, since it reads no member; the block and file counts stay zero.
int RawFolder::statfs(struct statvfs& out) {
  out = {};
  out.f_bsize = out.f_frsize = kSector;
  out.f_namemax = 255;
  return 0;
}

}  // namespace vem
