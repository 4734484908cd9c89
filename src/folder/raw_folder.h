#pragma once
// `vemctl mount --raw`: the recorder's drives and partitions served as files of whole sectors
// (raw_drives.h), read and, when the folder is writable, written through the checked sector
// transfers (raw_sectors.h). Every call takes the one link in turn. Results are 0 or a count, or a
// negated errno, as the kernel wants them.

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/session.h"
#include "folder/fuse_server.h"
#include "folder/raw_drives.h"
#include "folder/raw_sectors.h"
#include "folder/server_log.h"

namespace vem {

class RawFolder {
 public:
  enum class Access { read_only, read_write };
  // Identifies the drives and reads their tables (find_raw_files); files() is empty when no drive
  // answered.
  RawFolder(Session& session, ServerLog& log, Access access);

  const std::vector<RawFile>& files() const { return files_; }

  int getattr(const char* path, struct stat& out);
  int readdir(const char* path, const std::function<void(const std::string&, const struct stat&)>& add);
  // The file's index goes to `handle`. O_TRUNC changes nothing, as on a drive.
  int open(const char* path, int flags, std::uint64_t& handle);
  long read(std::uint64_t handle, char* out, std::size_t size, std::uint64_t offset);
  long write(std::uint64_t handle, const char* data, std::size_t size, std::uint64_t offset);
  // A drive's file keeps its size: a truncate to another size is refused (EINVAL, as a drive
  // refuses it).
  int truncate(const char* path, std::uint64_t size);
  int statfs(struct statvfs& out);

 private:
  const RawFile* find(const char* path) const;
  void fill_stat(const RawFile* file, struct stat& out) const;

  std::mutex mutex_;
  RawSectors sectors_;
  const Access access_;
  std::vector<RawFile> files_;
  std::time_t mounted_at_;
};

// Mounts and serves the raw folder as serve_folder does a CardFolder.
int serve_raw_folder(RawFolder& folder, ServerLog& log, const ServeOptions& options, Reason& why);

}  // namespace vem
