/*
 * Does the PC file operations through direct Linux system calls, with no state kept between them.
 * Opening calls give back null or -1 and leave the reason in errno; the calls that change
 * something return 0 or the errno value itself. Links are treated by purpose: lstat looks at the
 * link, stat at what it leads to.
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/pc_file.h"
#include "base/pc_file_system.h"

namespace vem {
namespace pc_system {

std::FILE* open(const std::string& path, const char* mode) {
  // "e": close-on-exec, as every descriptor of the program's own.
  return std::fopen(path.c_str(), (std::string(mode) + "e").c_str());
}

std::FILE* create_new(const std::string& path) {
  // O_EXCL makes the check for a taken name and the creation one step, so no other program can
  // slip a file in between.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    // close and unlink may change errno, so the reason fdopen failed is kept across them. Removing
    // the name is right here because O_EXCL proved that this call made the file.
    const int err = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = err;
  }
  return f;
}

bool flush(std::FILE* f) { return std::fflush(f) == 0; }

std::uint64_t size(std::FILE* f) {
  struct stat st {};
  // Bytes still in the stream's buffer are not counted until a flush. A result of 0 means an empty
  // file or a failed fstat.
  return fstat(fileno(f), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

}  // namespace pc_system

std::optional<std::uint64_t> pc_file_size(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

PcPathKind pc_path_kind(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return PcPathKind::none;
  // Because lstat does not follow, a link that leads nowhere is reported as a link, not as none.
  if (S_ISLNK(st.st_mode)) return PcPathKind::link;
  return S_ISREG(st.st_mode) ? PcPathKind::file : PcPathKind::other;
}

PcEntry pc_kind(const std::string& path) {
  struct stat st {};
  // Here a link that leads nowhere gives the same default entry as a missing path.
  if (::stat(path.c_str(), &st) != 0) return {};
  const PcKind kind = S_ISREG(st.st_mode) ? PcKind::file : S_ISDIR(st.st_mode) ? PcKind::folder : PcKind::other;
  return {kind, static_cast<std::uint64_t>(st.st_size), st.st_mtime};
}

bool pc_is_real_folder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int pc_remove(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int pc_make_folder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

int pc_cut(const std::string& path, std::uint64_t size) {
  return ::truncate(path.c_str(), static_cast<off_t>(size)) == 0 ? 0 : errno;
}

// Adding a name to a folder needs both write and search permission.
int pc_writable_folder(const std::string& path) { return ::access(path.c_str(), W_OK | X_OK) == 0 ? 0 : errno; }

int pc_open_for_reading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

int pc_rename(const std::string& from, const std::string& to, bool replace) {
  int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), replace ? 0 : RENAME_NOREPLACE);
  // Only these two errors lead to the fallback; a taken name (EEXIST) is returned as it is.
  if (rc != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without the no-replace rename: a hard link refuses a taken name as well.
    rc = ::link(from.c_str(), to.c_str());
    if (rc == 0) ::unlink(from.c_str());
  }
  return rc != 0 ? errno : 0;
}

int sync_folder(const std::string& folder) {
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno;
  // The errno value is taken before close can change it. syncfs covers the whole file system, so
  // one call serves many files.
  const int rc = ::syncfs(dir) == 0 ? 0 : errno;
  ::close(dir);
  return rc;
}

}  // namespace vem
