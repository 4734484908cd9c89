#pragma once
// The calls of a mounted folder, served from the volume the Session has mounted: attributes,
// directories, reads, the free space. Results are 0 or a count, or a negated errno, as the kernel
// wants them. A read-only folder answers EROFS to whatever would change it.
//
// Two locks: the link, held for each exchange with the card (so that nothing another caller does
// comes between the packets of a transfer), and the folder's own records, held briefly. A call
// that what was read already answers (an attribute, a listing, a read of data read ahead) takes
// only the second, and so never waits for another caller's transfer; a write holds the link for
// its own data only. The link is always taken before the records.
//
// A file created or emptied through the folder goes to free clusters of the card as it is written
// (CardStream), and its entry and chain are committed on close or fsync: until then the card
// holds what it held. A file opened for writing without being emptied is gathered on the PC and
// put whole on close, so that its old bytes stay whole until then. Owners are not kept by FAT:
// chown is accepted and changes nothing; chmod sets a file's read-only attribute.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "app/session.h"
#include "folder/card_reader.h"
#include "folder/card_stream.h"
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
  // `stop` is asked between the requests of the transfer: when it says the caller gave up, the
  // call ends with EINTR and the file is given up, its clusters free again; so it is when the
  // card has no room for the write (ENOSPC).
  long write(std::uint64_t handle, const char* data, std::size_t size, std::uint64_t offset,
             const StopAsked& stop = {});
  // Commits what was written through the handle on the card, whole (a close calls it, so that
  // the close reports a failure). A caller that gave up (`stop`) gives the file up instead.
  int flush(std::uint64_t handle, const StopAsked& stop = {});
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
    std::unique_ptr<CardStream> stream;    // created or emptied: written straight to the card
    bool dirty = false;                    // written to since it was last put or committed
    bool given_up = false;                 // a write failed or was interrupted: nothing is committed
    bool committed = false;                // on the card: a later write gathers the file on the PC
    std::optional<std::time_t> mtime;      // set for a stream; else the time of its last write
    std::uint64_t shown_size = 0;          // a stream's size, as the last write left it
    std::time_t shown_time = std::time(nullptr);  // and the time of that write
    std::uint64_t changes_before = 0;      // the card writer's changes when the stream began
    bool writing() const { return pending || stream; }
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
  // Where a written file goes: its directory, its card name and the units its long name is to
  // carry; the file no longer dirty (a failure is reported once, by the call that met it).
  struct Place {
    Node dir;
    std::string card_name;
    std::u16string units;
  };
  int place_of(OpenFile& file, Place& out);
  int put(OpenFile& file);
  // Before a change that makes an entry under card_name whose long name is then respelt (units
  // given): an entry of the path is renamed to card_name, so that the change replaces it.
  int make_way(const std::string& path, const Node& dir, const std::string& card_name, const std::u16string& units);
  // A stream's file: its last cluster, both FATs, then its entry.
  int commit(OpenFile& file);
  // put or commit, whichever the file needs.
  int store(OpenFile& file);
  // The file written through the handle is not to reach the card: its clusters are free again.
  void give_up(OpenFile& file);
  // A file committed before, gathered on the PC again for the writes that follow.
  int gather(OpenFile& file);
  // The call answered from what was read already (the link not taken, the card not asked), or,
  // when that is not enough, with the link held.
  int answer(const std::function<int()>& call);
  // After a change in that directory at that path: the directory read again when next asked for,
  // no data of the path kept by the kernel, no reader of what the path held before.
  void changed(std::uint16_t dir_cluster, const std::string& path);
  // That directory as the last change left it in Dir_buf, or read again when next asked for.
  void refresh(std::uint16_t dir_cluster);
  OpenFile* pending_at(const std::string& path);

  std::mutex link_;   // the Session: the link and its buffers, Dir_buf and Fat_buf among them
  std::mutex mutex_;  // the tree, the open files and what was written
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
