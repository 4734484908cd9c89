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

// A descriptor over the handle, in binary mode; the handle is not inherited (no security
// attributes asked for it), so neither is the descriptor. -1 with errno set on failure.
int descriptor_of(HANDLE h, int crt_flags) {
  if (h == INVALID_HANDLE_VALUE) {
    errno = errno_of(GetLastError());
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), crt_flags | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    CloseHandle(h);
    errno = EMFILE;
  }
  return fd;
}

// A stdio stream over the handle, as descriptor_of makes it.
std::FILE* stream_of(HANDLE h, const char* mode, int crt_flags) {
  const int fd = descriptor_of(h, crt_flags);
  if (fd < 0) return nullptr;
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

PcEntry pc_kind(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!attributes(path, data)) return {};
  DWORD attrs = data.dwFileAttributes;
  std::uint64_t size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  FILETIME written = data.ftLastWriteTime;
  if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A link: what it leads to, opened (backup semantics open folders too) as stat follows it.
    const HANDLE h = CreateFileW(wide_of(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (!known) return {};
    attrs = info.dwFileAttributes;
    size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    written = info.ftLastWriteTime;
  }
  const PcKind kind = attrs & FILE_ATTRIBUTE_DIRECTORY ? PcKind::folder
                      : attrs & FILE_ATTRIBUTE_DEVICE  ? PcKind::other
                                                       : PcKind::file;
  // FILETIME counts 100 ns from 1601; time_t seconds from 1970.
  const std::uint64_t ticks = (std::uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime;
  constexpr std::uint64_t kTicksTo1970 = 116444736000000000ULL;
  const std::time_t modified = ticks > kTicksTo1970 ? static_cast<std::time_t>((ticks - kTicksTo1970) / 10000000) : 0;
  return {kind, kind == PcKind::file ? size : 0, modified};
}

bool pc_is_real_folder(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return attributes(path, data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

int pc_remove(const std::string& path) { return DeleteFileW(wide_of(path).c_str()) ? 0 : errno_of(GetLastError()); }

int pc_make_folder(const std::string& path) {
  return CreateDirectoryW(wide_of(path).c_str(), nullptr) ? 0 : errno_of(GetLastError());
}

int pc_cut(const std::string& path, std::uint64_t size) {
  const HANDLE h = CreateFileW(wide_of(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  const bool cut = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  const int err = cut ? 0 : errno_of(GetLastError());
  CloseHandle(h);
  return err;
}

int pc_writable_folder(const std::string& path) {
  // Windows keeps a folder's read-only flag for its look, not its files, and whether its access
  // rules let a file in is known only when one is made: the copy tells that per file.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!attributes(path, data)) return errno_of(GetLastError());
  return data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? 0 : ENOTDIR;
}

int pc_open_for_reading(const std::string& path) {
  const HANDLE h = CreateFileW(wide_of(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  return descriptor_of(h, _O_RDONLY);
}

int pc_rename(const std::string& from, const std::string& to, bool replace) {
  // Without MOVEFILE_REPLACE_EXISTING a name taken meanwhile is refused, in the one call.
  const DWORD how = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileExW(wide_of(from).c_str(), wide_of(to).c_str(), how) ? 0 : errno_of(GetLastError());
}

int sync_folder(const std::string&) { return 0; }

}  // namespace vem
