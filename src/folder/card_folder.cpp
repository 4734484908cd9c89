#include "folder/card_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fat/fat_table.h"
#include "fat/volume.h"

namespace vem {
namespace {

constexpr std::uint8_t kAttrReadOnly = 0x01;
constexpr unsigned long kNameMax = 255;

// Every cluster of the volume whose FAT entry is 0, its last one too, as other systems count them.
std::uint32_t free_clusters(State& st) {
  const FatTable fat = fat_table(st);
  std::uint32_t free = 0;
  for (std::uint32_t c = 2; c < clus_top(st) + 2; ++c)
    if (fat.get(c) == 0) ++free;
  return free;
}

}  // namespace

CardFolder::CardFolder(Session& session, ServerLog& log) : session_(session), reader_(session, log), tree_(reader_) {}

void CardFolder::fill_stat(const Node& node, struct stat& out) const {
  const State& st = reader_.state();
  const std::uint32_t cluster_bytes = std::uint32_t{st.vol.Sec_per_clus} * kSector;
  out = {};
  if (node.directory()) {
    out.st_mode = S_IFDIR | 0755;
    out.st_nlink = 2;
    out.st_size = cluster_bytes;
  } else {
    out.st_mode = S_IFREG | 0644;
    out.st_nlink = 1;
    out.st_size = node.size;
  }
  if (node.attr & kAttrReadOnly) out.st_mode &= ~static_cast<mode_t>(0222);
  out.st_uid = ::getuid();
  out.st_gid = ::getgid();
  out.st_blksize = cluster_bytes;
  // What the file takes on the volume: whole clusters, counted in 512-byte blocks.
  const std::uint64_t bytes = static_cast<std::uint64_t>(out.st_size);
  const std::uint64_t clusters = cluster_bytes ? (bytes + cluster_bytes - 1) / cluster_bytes : 0;
  out.st_blocks = static_cast<blkcnt_t>(clusters * cluster_bytes / 512);
  out.st_mtim.tv_sec = out.st_atim.tv_sec = out.st_ctim.tv_sec = node.mtime;
}

int CardFolder::getattr(const char* path, struct stat& out) {
  const std::lock_guard lock(mutex_);
  if (const int r = reader_.usable(); r != 0) return r;
  Node node;
  if (const int r = tree_.find(path, node); r != 0) return r;
  fill_stat(node, out);
  return 0;
}

int CardFolder::readdir(const char* path, const std::function<void(const std::string&, const struct stat&)>& add) {
  const std::lock_guard lock(mutex_);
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
}

int CardFolder::open(const char* path, int flags, std::uint64_t& handle) {
  const std::lock_guard lock(mutex_);
  if (const int r = reader_.usable(); r != 0) return r;
  Node node;
  if (const int r = tree_.find(path, node); r != 0) return r;
  if (node.directory()) return -EISDIR;
  if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC)) return -EROFS;
  handle = next_handle_++;
  files_[handle] = std::make_unique<FileReader>(reader_, node);
  return 0;
}

long CardFolder::read(std::uint64_t handle, char* out, std::size_t size, std::uint64_t offset) {
  const std::lock_guard lock(mutex_);
  if (const int r = reader_.usable(); r != 0) return r;
  const auto it = files_.find(handle);
  if (it == files_.end()) return -EBADF;
  return it->second->read(offset, size, out);
}

int CardFolder::release(std::uint64_t handle) {
  const std::lock_guard lock(mutex_);
  files_.erase(handle);
  return 0;
}

int CardFolder::statfs(struct statvfs& out) {
  const std::lock_guard lock(mutex_);
  if (const int r = reader_.usable(); r != 0) return r;
  State& st = session_.state();
  const std::uint32_t cluster_bytes = std::uint32_t{st.vol.Sec_per_clus} * kSector;
  out = {};
  out.f_bsize = out.f_frsize = cluster_bytes;
  out.f_blocks = clus_top(st);
  out.f_bfree = out.f_bavail = free_clusters(st);
  out.f_namemax = kNameMax;
  out.f_flag = ST_RDONLY;
  return 0;
}

}  // namespace vem
