#pragma once
// An open PC file (the In_file / Out_file handles): binary stdio modes, never inherited by a
// program this one starts, closed on destruction; and the safe way of writing a new PC file under
// a name from outside: into a temporary name in the same folder, never through a link, put in
// place only when complete and on disk.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

namespace vem {

class PcFile {
 public:
  PcFile() = default;
  PcFile(const PcFile&) = delete;
  PcFile& operator=(const PcFile&) = delete;
  ~PcFile() { close(); }

  // Opens path with a stdio mode ("rb", "wb", "ab"); closes what was open first.
  bool open(const std::string& path, const char* mode);
  // Creates a file that did not exist, for writing. A name already taken, by a file or by a
  // link (even one that leads nowhere), is refused: nothing is ever written through a link.
  bool create_new(const std::string& path);
  // Creates a fresh file of a free temporary name beside `path` ("<path>.XXXXXX.part", shorter
  // when the name would not fit), as create_new does.
  bool create_temp_beside(const std::string& path);
  void close();
  bool is_open() const { return f_ != nullptr; }
  const std::string& path() const { return path_; }

  std::size_t read(void* dst, std::size_t n);
  std::size_t write(const void* src, std::size_t n);
  // The bytes written so far reach the file system. A copy of many files waits for the disk
  // once, at its end (sync_folder), not once per file; on Windows, which cannot wait for a whole
  // file system, each file waits here.
  bool flush();
  bool seek(std::uint64_t offset);
  bool skip(std::uint64_t n);
  std::uint64_t size() const;           // size as the file system reports it
  int error() const { return errno_; }  // errno of the last failed call (0 when none failed)

 private:
  bool adopt(std::FILE* f, const std::string& path);
  std::FILE* f_ = nullptr;
  std::string path_;
  int errno_ = 0;
};

// File size and modification time of a PC path, as the file system reports them.
std::optional<std::uint64_t> pc_file_size(const std::string& path);
bool pc_file_exists(const std::string& path);

// What a PC path names, links not followed.
enum class PcPathKind { none, file, link, other };
PcPathKind pc_path_kind(const std::string& path);

// What a PC path names, a link followed to what it leads to, with a file's size and time.
enum class PcKind { none, file, folder, other };
struct PcEntry {
  PcKind kind = PcKind::none;
  std::uint64_t size = 0;
  std::time_t modified = 0;
};
PcEntry pc_kind(const std::string& path);
// A real folder, never a link to one elsewhere.
bool pc_is_real_folder(const std::string& path);

// The calls below return 0 or an errno value, the same on both systems (EEXIST, ENOENT, ...).
int pc_remove(const std::string& path);
int pc_make_folder(const std::string& path);
// Cuts the file at `path` to its first `size` bytes.
int pc_cut(const std::string& path, std::uint64_t size);
// Whether new files can be made in the folder, as far as the system tells before one is made.
int pc_writable_folder(const std::string& path);
// A descriptor of the file for reading, binary and not inherited; -1 with errno set on failure.
int pc_open_for_reading(const std::string& path);

// Renames a complete file to `to` in the same folder. With replace, an existing file or link of
// that name is replaced (the link itself, never its target); without, a name taken meanwhile is
// refused (errno EEXIST). Returns 0 or an errno.
int pc_rename(const std::string& from, const std::string& to, bool replace);

// Waits until what was written to the file system that holds `folder` is on its disk, names
// included; 0 or the errno of a write that failed on the way. On Windows flush has waited for each
// file, and each rename for its name.
int sync_folder(const std::string& folder);

// The text of an errno value, in English ("No space left on device").
std::string errno_text(int err);

}  // namespace vem
