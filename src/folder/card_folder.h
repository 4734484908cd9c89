#pragma once
// The calls of a mounted folder, served from the volume the Session has mounted: attributes,
// directories, reads, the free space. Every call takes the one link in turn (a mutex around the
// Session), so that nothing another caller does can come between the packets of a transfer.
// Results are 0 or a count, or a negated errno, as the kernel wants them. Until the write side
// is built the folder is read-only: whatever would change it answers EROFS.

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/session.h"
#include "folder/card_reader.h"
#include "folder/card_tree.h"
#include "folder/file_reader.h"
#include "folder/server_log.h"

namespace vem {

class CardFolder {
 public:
  // The Session has a volume mounted; it is used by this folder alone from now on.
  CardFolder(Session& session, ServerLog& log);

  int getattr(const char* path, struct stat& out);
  // Tells `add` each name of the directory with its attributes ("." and ".." first).
  int readdir(const char* path, const std::function<void(const std::string&, const struct stat&)>& add);
  // Opens a file for reading; its handle goes to `handle`.
  int open(const char* path, int flags, std::uint64_t& handle);
  long read(std::uint64_t handle, char* out, std::size_t size, std::uint64_t offset);
  int release(std::uint64_t handle);
  int statfs(struct statvfs& out);

 private:
  void fill_stat(const Node& node, struct stat& out) const;

  std::mutex mutex_;
  Session& session_;
  CardReader reader_;
  CardTree tree_;
  std::map<std::uint64_t, std::unique_ptr<FileReader>> files_;
  std::uint64_t next_handle_ = 1;
};

}  // namespace vem
