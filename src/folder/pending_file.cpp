/*
 * Holds a file's bytes in a temporary file on the PC, through one descriptor kept open from make
 * to the destructor, which also deletes the file. Reads and writes carry their own offsets, so
 * they share no file position.
 */
#include "folder/pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vem {

std::unique_ptr<PendingFile> PendingFile::make(const std::string& scratch) {
  std::string path = scratch + "/fileXXXXXX";
  // mkostemp replaces the X's in place, so it needs a writable, null-terminated copy; afterwards
  // that copy holds the real path.
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<PendingFile>(new PendingFile(fd, name.data()));
}

PendingFile::~PendingFile() {
  ::close(fd_);
  ::unlink(path_.c_str());
}

long PendingFile::write(const char* data, std::size_t size, std::uint64_t offset) {
  // The end counts, not the start: one byte at 0xFFFFFFFE still fits, one at 0xFFFFFFFF is
  // refused.
  if (offset + size > kFatFileMax) return -EFBIG;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -errno;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

long PendingFile::read(char* out, std::size_t size, std::uint64_t offset) const {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -errno;
    // End of file: the count comes back short, 0 when the offset is at or past the end.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

int PendingFile::resize(std::uint64_t size) {
  if (size > kFatFileMax) return -EFBIG;
  return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? 0 : -errno;
}

std::uint64_t PendingFile::size() const {
  struct stat st {};
  return ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::time_t PendingFile::time() const {
  struct stat st {};
  if (fixed_time_ || ::fstat(fd_, &st) != 0) return fixed_time_.value_or(std::time(nullptr));
  return st.st_mtime;
}

int PendingFile::settle_time() {
  if (!fixed_time_) return 0;
  // Has to follow the last write or resize, which would move the modification time again.
  const timespec times[2] = {{*fixed_time_, 0}, {*fixed_time_, 0}};
  return ::futimens(fd_, times) == 0 ? 0 : -errno;
}

}  // namespace vem
