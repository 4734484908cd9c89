#include "base/pc_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <cstring>
#include <random>

namespace vem {
namespace {

constexpr int kNewFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
constexpr std::string_view kTempEnd = ".part";
constexpr int kTempTries = 100;

// A name cut to at most n bytes without splitting a UTF-8 character.
std::string cut_name(const std::string& name, std::size_t n) {
  if (name.size() <= n) return name;
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  return name.substr(0, n);
}

std::string random_tag() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static thread_local std::mt19937 gen{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
  std::string tag(6, 'x');
  for (char& c : tag) c = kChars[pick(gen)];
  return tag;
}

}  // namespace

bool PcFile::open(const std::string& path, const char* mode) {
  close();
  f_ = std::fopen(path.c_str(), mode);
  errno_ = f_ ? 0 : errno;
  if (f_) path_ = path;
  return f_ != nullptr;
}

bool PcFile::adopt(int fd, const std::string& path) {
  errno_ = fd < 0 ? errno : 0;
  if (fd < 0) return false;
  f_ = ::fdopen(fd, "wb");
  if (!f_) {
    errno_ = errno;
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  path_ = path;
  return true;
}

bool PcFile::create_new(const std::string& path) {
  close();
  return adopt(::open(path.c_str(), kNewFileFlags, 0666), path);
}

bool PcFile::create_temp_beside(const std::string& path) {
  close();
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t room = NAME_MAX - (1 + 6 + kTempEnd.size());
  for (int i = 0; i < kTempTries; ++i) {
    const std::string temp = folder + cut_name(name, room) + "." + random_tag() + std::string(kTempEnd);
    const int fd = ::open(temp.c_str(), kNewFileFlags, 0666);
    if (fd >= 0 || errno != EEXIST) return adopt(fd, temp);
  }
  errno_ = EEXIST;
  return false;
}

void PcFile::close() {
  if (f_ && std::fclose(f_) != 0 && errno_ == 0) errno_ = errno;
  f_ = nullptr;
  path_.clear();
}

std::size_t PcFile::read(void* dst, std::size_t n) { return f_ ? std::fread(dst, 1, n, f_) : 0; }

std::size_t PcFile::write(const void* src, std::size_t n) {
  if (!f_) return 0;
  const std::size_t done = std::fwrite(src, 1, n, f_);
  if (done != n) errno_ = errno;
  return done;
}

bool PcFile::flush() {
  if (f_ && std::fflush(f_) == 0) return true;
  if (f_) errno_ = errno;
  return false;
}

bool PcFile::seek(std::uint64_t offset) { return f_ && fseeko(f_, static_cast<off_t>(offset), SEEK_SET) == 0; }

bool PcFile::skip(std::uint64_t n) { return f_ && fseeko(f_, static_cast<off_t>(n), SEEK_CUR) == 0; }

std::uint64_t PcFile::size() const {
  struct stat st {};
  if (!f_ || fstat(fileno(f_), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::uint64_t> pc_file_size(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool pc_file_exists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

PcPathKind pc_path_kind(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return PcPathKind::none;
  if (S_ISLNK(st.st_mode)) return PcPathKind::link;
  return S_ISREG(st.st_mode) ? PcPathKind::file : PcPathKind::other;
}

#ifdef _WIN32
// Stopgap narrow forms until the wide ones come: the rename refuses a taken name unless told to
// replace it, and what was written reached the disk at each file's flush.
int pc_rename(const std::string& from, const std::string& to, bool replace) {
  const DWORD how = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (::MoveFileExA(from.c_str(), to.c_str(), how)) return 0;
  const DWORD err = ::GetLastError();
  return err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS ? EEXIST : EIO;
}

int sync_folder(const std::string&) { return 0; }
#else
int pc_rename(const std::string& from, const std::string& to, bool replace) {
  int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), replace ? 0 : RENAME_NOREPLACE);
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
  const int rc = ::syncfs(dir) == 0 ? 0 : errno;
  ::close(dir);
  return rc;
}
#endif

std::string errno_text(int err) { return std::strerror(err); }

}  // namespace vem
