#include "folder/fuse_server.h"

#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace vem {
namespace {

CardFolder& folder() { return *static_cast<CardFolder*>(fuse_get_context()->private_data); }

void* on_init(fuse_conn_info* conn, fuse_config* cfg) {
  // Each open says whether the kernel may keep the file's data (on_open).
  cfg->kernel_cache = 0;
  // The folder reads ahead itself, from what a program asks: the kernel's own read-ahead is cut
  // to a page (a read of 128 KiB still comes whole), so that a program reading a file's header
  // costs the card a request of about the header.
  conn->max_readahead = 4096;
  return fuse_get_context()->private_data;
}

int on_getattr(const char* path, struct stat* st, fuse_file_info* /*fi*/) { return folder().getattr(path, *st); }

int on_readdir(const char* path, void* buf, fuse_fill_dir_t filler, off_t /*offset*/, fuse_file_info* /*fi*/,
               fuse_readdir_flags /*flags*/) {
  return folder().readdir(path, [&](const std::string& name, const struct stat& st) {
    // The library looks up every entry given with its attributes but the dot entries, which would
    // then come without an inode number, and a reader leaves those out.
    const bool dot = name == "." || name == "..";
    filler(buf, name.c_str(), &st, 0, dot ? fuse_fill_dir_flags{} : FUSE_FILL_DIR_PLUS);
  });
}

int on_open(const char* path, fuse_file_info* fi) {
  std::uint64_t handle = 0;
  const int r = folder().open(path, fi->flags, handle);
  fi->fh = handle;
  // Nothing changes the volume behind the folder's back: the kernel may keep what it read, but
  // not of a file the folder wrote, whose pages may hold what never reached the card.
  fi->keep_cache = folder().keeps_cache(path) ? 1 : 0;
  return r;
}

int on_create(const char* path, mode_t /*mode*/, fuse_file_info* fi) {
  std::uint64_t handle = 0;
  const int r = folder().create(path, handle, fi->flags);
  fi->fh = handle;
  return r;
}

int on_read(const char* /*path*/, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  if (offset < 0) return -EINVAL;
  return static_cast<int>(folder().read(fi->fh, buf, size, static_cast<std::uint64_t>(offset)));
}

// The kernel asks for a call to end when the program that made it was interrupted (Ctrl-C).
bool interrupted() { return fuse_interrupted() != 0; }

int on_write(const char* /*path*/, const char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  if (offset < 0) return -EINVAL;
  return static_cast<int>(folder().write(fi->fh, buf, size, static_cast<std::uint64_t>(offset), interrupted));
}

int on_flush(const char* /*path*/, fuse_file_info* fi) { return folder().flush(fi->fh, interrupted); }
int on_fsync(const char* /*path*/, int /*datasync*/, fuse_file_info* fi) { return folder().flush(fi->fh, interrupted); }
int on_release(const char* /*path*/, fuse_file_info* fi) { return folder().release(fi->fh); }

int on_truncate(const char* path, off_t size, fuse_file_info* fi) {
  if (size < 0) return -EINVAL;
  const std::uint64_t handle = fi ? fi->fh : 0;
  return folder().truncate(path, static_cast<std::uint64_t>(size), fi ? &handle : nullptr);
}

int on_unlink(const char* path) { return folder().unlink(path); }
int on_mkdir(const char* path, mode_t /*mode*/) { return folder().mkdir(path); }
int on_rmdir(const char* path) { return folder().rmdir(path); }

int on_rename(const char* from, const char* to, unsigned int flags) {
  if (flags & RENAME_EXCHANGE) return -EINVAL;
  return folder().rename(from, to, (flags & RENAME_NOREPLACE) != 0);
}

int on_utimens(const char* path, const timespec tv[2], fuse_file_info* /*fi*/) {
  // Only the modification time is kept.
  if (tv && tv[1].tv_nsec == UTIME_OMIT) return folder().chmod_or_chown(path);
  const std::time_t mtime = !tv || tv[1].tv_nsec == UTIME_NOW ? std::time(nullptr) : tv[1].tv_sec;
  return folder().utimens(path, mtime);
}

int on_chmod(const char* path, mode_t mode, fuse_file_info* /*fi*/) { return folder().chmod(path, mode); }
int on_chown(const char* path, uid_t /*uid*/, gid_t /*gid*/, fuse_file_info* /*fi*/) {
  return folder().chmod_or_chown(path);
}

// FAT has neither hard nor symbolic links nor special files.
int on_link(const char* /*from*/, const char* /*to*/) { return -EPERM; }
int on_symlink(const char* /*target*/, const char* /*path*/) { return -EPERM; }
int on_mknod(const char* /*path*/, mode_t /*mode*/, dev_t /*device*/) { return -EPERM; }

int on_statfs(const char* /*path*/, struct statvfs* st) { return folder().statfs(*st); }

fuse_operations operations() {
  fuse_operations ops{};
  ops.init = on_init;
  ops.getattr = on_getattr;
  ops.readdir = on_readdir;
  ops.open = on_open;
  ops.create = on_create;
  ops.read = on_read;
  ops.write = on_write;
  ops.flush = on_flush;
  ops.fsync = on_fsync;
  ops.release = on_release;
  ops.truncate = on_truncate;
  ops.unlink = on_unlink;
  ops.mkdir = on_mkdir;
  ops.rmdir = on_rmdir;
  ops.rename = on_rename;
  ops.utimens = on_utimens;
  ops.chmod = on_chmod;
  ops.chown = on_chown;
  ops.statfs = on_statfs;
  ops.link = on_link;
  ops.symlink = on_symlink;
  ops.mknod = on_mknod;
  return ops;
}

// The source name goes into the mount options, where a comma or a backslash would start another.
std::string option_safe(std::string text) {
  for (char& c : text)
    if (c == ',' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  return text;
}

}  // namespace

int serve_folder(CardFolder& card, ServerLog& log, const ServeOptions& options, Reason& why) {
  const fuse_operations ops = operations();
  return serve_operations(ops, &card, log, options, why);
}

int serve_operations(const fuse_operations& ops, void* data, ServerLog& log, const ServeOptions& options,
                     Reason& why) {
  const std::string mount_options = std::string(options.read_only ? "ro," : "") +
                                    "default_permissions,subtype=vemctl,fsname=" + option_safe(options.source);
  std::vector<std::string> words{"vemctl", "-o", mount_options};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());
  fuse* f = fuse_new(&args, &ops, sizeof ops, data);
  fuse_opt_free_args(&args);
  if (!f) {
    why = Reason(Why::folder_not_set_up);
    return 1;
  }
  if (fuse_mount(f, options.mountpoint.c_str()) != 0) {
    fuse_destroy(f);
    why = Reason(Why::folder_not_mounted, {pc(options.mountpoint)});
    return 1;
  }
  fuse_session* session = fuse_get_session(f);
  if (fuse_set_signal_handlers(session) != 0) {
    fuse_unmount(f);
    fuse_destroy(f);
    why = Reason(Why::no_signals);
    return 1;
  }
  // The parent half returns to the shell here, once the folder is mounted.
  if (fuse_daemonize(options.foreground ? 1 : 0) != 0) {
    why = Reason(Why::no_background);
  } else {
    if (!options.foreground) log.to_system_log();
    log.line(Reason(Why::serving, {pc(options.source), pc(options.mountpoint)}));
  }
  const int loop = why.empty() ? fuse_loop_mt(f, 0) : 0;
  fuse_remove_signal_handlers(session);
  fuse_unmount(f);
  fuse_destroy(f);
  if (loop < 0) why = Reason(Why::folder_stopped, {pc(std::strerror(-loop))});
  // A signal ends the loop with its number: the folder was unmounted all the same.
  return why.empty() ? 0 : 1;
}

}  // namespace vem
