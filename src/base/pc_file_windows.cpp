#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "base/pc_file.h"
#include "base/pc_file_system.h"
#include "base/wide_text.h"

namespace vem {
namespace {

// The errno value for a GetLastError() code, so that a failure reads as it does on Linux.
int errno_of(unsigned long windows_error) {
  switch (windows_error) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY: return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    default: return EIO;
  }
}

// Every file as the POSIX side opens it: others may read, write, rename or delete it meanwhile.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A stdio stream over the handle, in binary mode; the handle is not inherited (no security
// attributes asked for it), so neither is the stream.
std::FILE* stream_of(HANDLE h, const char* mode, int crt_flags) {
  if (h == INVALID_HANDLE_VALUE) {
    errno = errno_of(GetLastError());
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), crt_flags | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    CloseHandle(h);
    errno = EMFILE;
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, mode);
  if (!f) _close(fd);
  return f;
}

bool attributes(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  return GetFileAttributesExW(wide_of(path).c_str(), GetFileExInfoStandard, &data) != 0;
}

}  // namespace

namespace pc_system {

std::FILE* open(const std::string& path, const char* mode) {
  const std::string m(mode);
  const bool append = m.find('a') != std::string::npos, write = append || m.find('w') != std::string::npos;
  const DWORD access = write ? GENERIC_WRITE : GENERIC_READ;
  const DWORD how = append ? OPEN_ALWAYS : write ? CREATE_ALWAYS : OPEN_EXISTING;
  const HANDLE h = CreateFileW(wide_of(path).c_str(), access, kShareAll, nullptr, how, FILE_ATTRIBUTE_NORMAL, nullptr);
  return stream_of(h, append ? "ab" : write ? "wb" : "rb", append ? _O_APPEND | _O_WRONLY : write ? _O_WRONLY : _O_RDONLY);
}

std::FILE* create_new(const std::string& path) {
  // CREATE_NEW refuses a taken name; with the reparse point opened as itself, a link that leads
  // nowhere is a taken name too, rather than a way to create its target.
  const HANDLE h = CreateFileW(wide_of(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  std::FILE* f = stream_of(h, "wb", _O_WRONLY);
  if (!f && h != INVALID_HANDLE_VALUE) DeleteFileW(wide_of(path).c_str());
  return f;
}

bool flush(std::FILE* f) {
  if (std::fflush(f) != 0) return false;
  if (FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f))))) return true;
  errno = errno_of(GetLastError());
  return false;
}

std::uint64_t size(std::FILE* f) {
  LARGE_INTEGER n{};
  return GetFileSizeEx(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f))), &n) ? static_cast<std::uint64_t>(n.QuadPart)
                                                                                  : 0;
}

}  // namespace pc_system

std::optional<std::uint64_t> pc_file_size(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!attributes(path, data)) return std::nullopt;
  return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

PcPathKind pc_path_kind(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!attributes(path, data)) return PcPathKind::none;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return PcPathKind::link;
  return data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE) ? PcPathKind::other
                                                                                     : PcPathKind::file;
}

int pc_rename(const std::string& from, const std::string& to, bool replace) {
  // Without MOVEFILE_REPLACE_EXISTING a name taken meanwhile is refused, in the one call.
  const DWORD how = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileExW(wide_of(from).c_str(), wide_of(to).c_str(), how) ? 0 : errno_of(GetLastError());
}

int sync_folder(const std::string&) { return 0; }

}  // namespace vem
