#pragma once
// What MinGW lacks of the POSIX calls the PC side makes, for the Windows build alone: it is put in
// front of every source there, never included (fnmatch.h beside it stands in for the system's).
// Every open is binary and not inherited by the programs this one starts; Windows has no links a
// program meets unasked, so lstat is stat. The calls take the code page's names, not UTF-8.

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>

#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
#define O_NOFOLLOW 0
#define O_DIRECTORY 0
#define S_ISLNK(mode) 0
#define NAME_MAX 255
#define POSIX_FADV_DONTNEED 4

#ifdef __cplusplus
inline int lstat(const char* path, struct stat* st) { return stat(path, st); }
inline int mkdir(const char* path, int /*mode*/) { return _mkdir(path); }
inline int fdatasync(int fd) { return _commit(fd); }
inline int posix_fadvise(int, off_t, off_t, int) { return 0; }

inline ssize_t pread(int fd, void* dst, std::size_t n, off_t at) {
  if (lseek(fd, at, SEEK_SET) < 0) return -1;
  return read(fd, dst, static_cast<unsigned>(n));
}
#endif
