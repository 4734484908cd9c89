// The raw folder's calls handed to libfuse3.

#include "folder/raw_folder.h"

#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <cerrno>

namespace vem {
namespace {

RawFolder& raw() { return *static_cast<RawFolder*>(fuse_get_context()->private_data); }

void* on_init(fuse_conn_info* conn, fuse_config* cfg) {
  // An open that truncates comes to the folder as the open it is, and is taken as a drive takes
  // it: the size stays (dd of=card.img writes an image back without conv=notrunc).
  if (conn->capable & FUSE_CAP_ATOMIC_O_TRUNC) conn->want |= FUSE_CAP_ATOMIC_O_TRUNC;
  // The files are drives that other calls may change under another name (card.img holds
  // card-1.img): the kernel keeps nothing of them, and the folder reads ahead itself.
  cfg->kernel_cache = 0;
  cfg->direct_io = 1;
  return fuse_get_context()->private_data;
}

int on_getattr(const char* path, struct stat* st, fuse_file_info* /*fi*/) { return raw().getattr(path, *st); }

int on_readdir(const char* path, void* buf, fuse_fill_dir_t filler, off_t /*offset*/, fuse_file_info* /*fi*/,
               fuse_readdir_flags /*flags*/) {
  return raw().readdir(path, [&](const std::string& name, const struct stat& st) {
    filler(buf, name.c_str(), &st, 0, fuse_fill_dir_flags{});
  });
}

int on_open(const char* path, fuse_file_info* fi) {
  std::uint64_t handle = 0;
  const int r = raw().open(path, fi->flags, handle);
  fi->fh = handle;
  // Reads and writes reach the folder as the tool asked for them, sector by sector where it
  // reads so, and a bad sector fails no more than the read that touched it.
  fi->direct_io = 1;
  return r;
}

int on_read(const char* /*path*/, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  if (offset < 0) return -EINVAL;
  return static_cast<int>(raw().read(fi->fh, buf, size, static_cast<std::uint64_t>(offset)));
}

int on_write(const char* /*path*/, const char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  if (offset < 0) return -EINVAL;
  return static_cast<int>(raw().write(fi->fh, buf, size, static_cast<std::uint64_t>(offset)));
}

// Every write has reached the drive when it returns.
int on_fsync(const char* /*path*/, int /*datasync*/, fuse_file_info* /*fi*/) { return 0; }

int on_truncate(const char* path, off_t size, fuse_file_info* /*fi*/) {
  if (size < 0) return -EINVAL;
  return raw().truncate(path, static_cast<std::uint64_t>(size));
}

int on_statfs(const char* /*path*/, struct statvfs* st) { return raw().statfs(*st); }

}  // namespace

int serve_raw_folder(RawFolder& folder, ServerLog& log, const ServeOptions& options, Reason& why) {
  fuse_operations ops{};
  ops.init = on_init;
  ops.getattr = on_getattr;
  ops.readdir = on_readdir;
  ops.open = on_open;
  ops.read = on_read;
  ops.write = on_write;
  ops.fsync = on_fsync;
  ops.truncate = on_truncate;
  ops.statfs = on_statfs;
  return serve_operations(ops, &folder, log, options, why);
}

}  // namespace vem
