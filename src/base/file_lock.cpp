#include "base/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vem {

namespace {

// The program's name as the system keeps it, empty when it has gone meanwhile.
std::string program_name(long pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

std::string in_use_by(long pid) {
  if (pid <= 0) return "in use by another program";
  const std::string name = program_name(pid);
  return "in use by process " + std::to_string(pid) + (name.empty() ? "" : " (" + name + ")");
}

// The process /proc/locks names for a lock on the file (lines such as
// "1: FLOCK  ADVISORY  WRITE 4242 fe:00:1234 0 EOF"); 0 when it names none.
long holder_of(const struct stat& st) {
  char id[64];
  // The same spelling as in /proc/locks, since the comparison is by text: device numbers in hex
  // with at least two digits, the inode in decimal. Device 254:0 with inode 1234 gives
  // "fe:00:1234".
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream in(line);
    std::string number, kind, mode, access, file;
    long pid = 0;
    if (!(in >> number >> kind)) continue;
    if (kind == "->") in >> kind;  // a waiter, listed under the lock it waits for
    // A matching file is not enough: locks owned by an open file description are listed with pid
    // -1, so the search goes on past them.
    if (in >> mode >> access >> pid >> file && file == id && pid > 0) return pid;
  }
  return 0;
}

// Another process that has the file at path open (a lock of an open file names no process), else 0.
long opener_of(const std::string& path) {
  struct stat node {};
  if (::stat(path.c_str(), &node) != 0) return 0;
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string me = std::to_string(::getpid());
  for (const auto& proc : fs::directory_iterator("/proc", ec)) {
    const std::string pid = proc.path().filename().string();
    if (pid == me || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code fd_ec;  // processes we may not look into are passed over
    for (const auto& fd : fs::directory_iterator(proc.path() / "fd", fd_ec)) {
      struct stat open_file {};
      if (::stat(fd.path().c_str(), &open_file) == 0 && open_file.st_dev == node.st_dev &&
          open_file.st_ino == node.st_ino)
        return std::stol(pid);
    }
  }
  return 0;
}

// Whether this program has the file open through a descriptor other than fd.
bool open_here_besides(int fd) {
  struct stat node {};
  if (::fstat(fd, &node) != 0) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& other : fs::directory_iterator("/proc/self/fd", ec)) {
    struct stat open_file {};
    if (other.path().filename() != std::to_string(fd) && ::stat(other.path().c_str(), &open_file) == 0 &&
        open_file.st_dev == node.st_dev && open_file.st_ino == node.st_ino)
      return true;
  }
  return false;
}

}  // namespace

std::string lock_for_one_program(int fd, LockKind kind) {
  int r = 0;
  do {
    if (kind == LockKind::whole_file) {
      r = ::flock(fd, LOCK_EX | LOCK_NB);
    } else {
      // Not F_SETLK: a process's record locks stay behind when it forks into the background.
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      r = ::fcntl(fd, F_OFD_SETLK, &whole);
    }
  } while (r != 0 && errno == EINTR);
  if (r == 0) return {};
  if (errno != EWOULDBLOCK && errno != EAGAIN && errno != EACCES)
    return std::string("cannot lock: ") + std::strerror(errno);
  if (kind == LockKind::record) {
    // Held through another open file of this program: it is this program's already.
    if (open_here_besides(fd)) return {};
    return in_use_by(opener_of("/proc/self/fd/" + std::to_string(fd)));
  }
  struct stat st {};
  return in_use_by(::fstat(fd, &st) == 0 ? holder_of(st) : 0);
}

std::string in_use_text(const std::string& path) {
  struct stat st {};
  return in_use_by(::stat(path.c_str(), &st) == 0 ? holder_of(st) : 0);
}

std::string opener_text(const std::string& path) { return in_use_by(opener_of(path)); }

std::string lock_holder_text(const std::string& path) {
  struct stat st {};
  const long pid = ::stat(path.c_str(), &st) == 0 ? holder_of(st) : 0;
  return pid > 0 ? in_use_by(pid) : std::string();
}

}  // namespace vem
