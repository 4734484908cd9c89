#pragma once
// The calls of a mounted folder, served from the volume the Session has mounted: attributes,
// directories, reads, the free space. Every call takes the one link in turn (a mutex around the
// Session), so that nothing another caller does can come between the packets of a transfer.
// Results are 0 or a count, or a negated errno, as the kernel wants them. A read-only folder
// answers EROFS to whatever would change it.
//
// A file written through the folder is gathered on the PC and put on the card when it is closed
// or synced, whole; until then the card holds what it held. Owners are not kept by FAT: chown is
// accepted and changes nothing; chmod sets a file's read-only attribute.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "app/session.h"
#include "folder/card_reader.h"
#include "folder/card_tree.h"
#include "folder/card_writer.h"
#include "folder/file_reader.h"
#include "folder/pending_file.h"
#include "folder/server_log.h"

namespace vem {

class CardFolder {
 public:
  // The Session has a volume mounted; it is used by this folder alone from now on.
  enum class Access { read_only, read_write };
  // Writes gather in a private PC folder made under `scratch` (the PC's temporary folder).
  CardFolder(Session& session, ServerLog& log, Access access = Access::read_only, const std::string& scratch = "/tmp");
  ~CardFolder();

  int getattr(const char* path, struct stat& out);
  // Tells `add` each name of the directory with its attributes ("." and ".." first).
  int readdir(const char* path, const std::function<void(const std::string&, const struct stat&)>& add);
  // Opens a file; its handle goes to `handle`.
  int open(const char* path, int flags, std::uint64_t& handle);
  // A new, empty file, open for writing. A file the card has under the name (in any case) is
  // opened instead, with `flags` as open takes them; O_EXCL then gives EEXIST.
  int create(const char* path, std::uint64_t& handle, int flags = O_WRONLY | O_CREAT | O_TRUNC);
  long read(std::uint64_t handle, char* out, std::size_t size, std::uint64_t offset);
  long write(std::uint64_t handle, const char* data, std::size_t size, std::uint64_t offset);
  // Puts what was written through the handle on the card, whole (a close calls it, so that the
  // close reports a failure).
  int flush(std::uint64_t handle);
  int release(std::uint64_t handle);
  // Through an open handle, or (handle null) at once on the card.
  int truncate(const char* path, std::uint64_t size, const std::uint64_t* handle);
  int unlink(const char* path);
  int mkdir(const char* path);
  int rmdir(const char* path);
  // Within a directory or across directories; a file at `to` is replaced unless `no_replace`.
  int rename(const char* from, const char* to, bool no_replace);
  int utimens(const char* path, std::time_t mtime);
  // A file's mode is its read-only attribute, as vfat keeps it: set when no one may write it,
  // cleared when someone may. Directories keep none.
  int chmod(const char* path, mode_t mode);
  // Accepted where the path is there; nothing is kept.
  int chmod_or_chown(const char* path);
  int statfs(struct statvfs& out);
  // Whether the kernel may keep a file's data across opens: not for one the folder wrote.
  bool keeps_cache(const char* path);

 private:
  struct OpenFile {
    std::string path;
    std::unique_ptr<FileReader> reader;    // opened for reading
    std::unique_ptr<PendingFile> pending;  // opened for writing: the whole file as it is to be
    bool dirty = false;                    // written to since it was last put
  };

  void fill_stat(const Node& node, struct stat& out) const;
  int writable() const;
  // The directory that is to hold the path's last part, and that part's card name (with the
  // units its long name is to carry, where card_name_of gives them).
  int parent_of(const std::string& path, Node& dir, std::string& card_name, std::u16string* units = nullptr);
  // 0 where a new entry under card_name, whose long name is then respelt, meets no other entry.
  int new_spelling(const Node& dir, const std::string& card_name);
  // An entry found at the path shown, opened with these flags.
  int open_existing(const std::string& shown, const Node& node, int flags, std::uint64_t& handle);
  // A handle writing `path`, holding the file's present bytes (none when `empty`).
  int open_for_writing(const std::string& path, const Node* existing, bool empty, std::uint64_t& handle);
  int put(OpenFile& file);
  // After a change in that directory at that path: the directory read again when next asked for,
  // no data of the path kept by the kernel, no reader of what the path held before.
  void changed(std::uint16_t dir_cluster, const std::string& path);
  // That directory as the last change left it in Dir_buf, or read again when next asked for.
  void refresh(std::uint16_t dir_cluster);
  OpenFile* pending_at(const std::string& path);

  std::mutex mutex_;
  Session& session_;
  CardReader reader_;
  CardTree tree_;
  CardWriter writer_;
  const Access access_;
  std::string scratch_;            // the private PC folder of gathered writes
  std::set<std::string> written_;  // paths the folder wrote
  std::map<std::uint64_t, OpenFile> files_;
  std::uint64_t next_handle_ = 1;
};

}  // namespace vem
