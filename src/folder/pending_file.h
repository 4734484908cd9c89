#pragma once
// A file's bytes gathered on the PC while a program writes it through the folder: the card gets
// the file only when it is whole (on close or fsync), as one put, so that no other program ever
// sees it half written and a replaced file stays whole until its successor is.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace vem {

// The most a FAT file holds.
constexpr std::uint64_t kFatFileMax = 0xFFFFFFFFull;

class PendingFile {
 public:
  // An empty file in the PC folder `scratch`; nullptr (errno set) when none can be made there.
  static std::unique_ptr<PendingFile> make(const std::string& scratch);
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();

  // Each returns the count or 0, or a negated errno. A FAT file holds less than 4 GiB: a write
  // or a size beyond that is EFBIG.
  long write(const char* data, std::size_t size, std::uint64_t offset);
  long read(char* out, std::size_t size, std::uint64_t offset) const;
  int resize(std::uint64_t size);
  std::uint64_t size() const;
  // The modification time the card's entry is to get; without one, the time of the last write.
  void set_time(std::time_t mtime) { fixed_time_ = mtime; }
  // The time the put is to take: the one set, else the PC file's.
  std::time_t time() const;
  // Gives the PC file the time its entry is to get (the put takes the PC file's time): 0 or a
  // negated errno.
  int settle_time();
  const std::string& path() const { return path_; }

 private:
  PendingFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_;
  std::string path_;
  std::optional<std::time_t> fixed_time_;
};

}  // namespace vem
