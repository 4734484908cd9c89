#pragma once
// The folder's changes to the card, each made by the operation a person would use in the
// directory it concerns, and so in that operation's write order: "<" puts a whole file (a
// replaced one stays until the new one is whole), DEL deletes a file or an empty directory, MD
// makes a directory; a rename makes the new name before it deletes the old (fat/rename.h); a new
// time or attribute is one directory sector written. Each first makes the directory
// concerned the one shown, entered by its first cluster.
//
// The Session's Ui is to answer the overwrite question with Yes: a file written over through
// the folder replaces the card's file of that name.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "fat/new_entry.h"
#include "fat/rename.h"
#include "folder/errno_of.h"
#include "folder/card_reader.h"
#include "folder/card_tree.h"
#include "model/outcome.h"

namespace vem {

struct ItemReport;

class CardWriter {
 public:
  CardWriter(Session& session, CardReader& reader);

  // Each returns 0 or a negated errno; a failed step on the link is EIO and is logged. `dir` is
  // the directory that holds the entry, or is to hold it.
  // The PC file at pc_path into dir under its own name; an empty one gets no cluster.
  int put(const Node& dir, const std::string& pc_path);
  // A file whose data is on the card already, in the chain at `first` (0: an empty file), which
  // Fat_buf holds: its entry named card_name in dir, made after both FATs; a file of that name
  // there is replaced, its chain set free after the entry took its place (unless an entry of
  // this directory or one starting at `elsewhere` uses it too). `listed`: whether the
  // entry is on the card, or may be (the chain is then its own), also when a later step failed.
  int commit_file(const Node& dir, const std::string& card_name, std::uint16_t first, std::uint32_t size,
                  std::time_t mtime, const std::vector<std::uint16_t>& elsewhere, bool& listed);
  // Called after the FAT was read again from the card, to mark what the open files hold.
  void on_fat_reload(std::function<void()> remark) { remark_ = std::move(remark); }
  // A file, or a directory when it is empty (else ENOTEMPTY). Its clusters are freed unless an
  // entry of this directory or one starting at `elsewhere` uses them too.
  int remove(const Node& dir, const Node& entry, const std::vector<std::uint16_t>& elsewhere);
  // A new directory named card_name (Windows-1250, as card_name_of gives it).
  int make_dir(const Node& dir, const std::string& card_name);
  // The entry in `from_dir` under `card_name` in `to_dir`, replacing a file of that name there.
  int rename(const Node& from_dir, const Node& entry, const Node& to_dir, const std::string& card_name);
  // The long-name entries of the entry a change just made in dir under card_name, given the
  // name's own units (a name whose characters card_name stands "_" for); nothing for no units.
  int respell(const Node& dir, const std::string& card_name, std::u16string_view units);
  // The entry's modification time, kept in 2-second steps.
  int set_time(const Node& dir, const Node& entry, std::time_t mtime);
  // The entry's read-only attribute set or cleared, its other attributes kept.
  int set_read_only(const Node& dir, const Node& entry, bool read_only);

  // How many changes were begun: one that wrote the FAT may have put there what Fat_buf held.
  std::uint64_t changes() const { return changes_; }
  // Whether Dir_buf holds this directory as the card does, after the last change made in it.
  bool holds(std::uint16_t dir) const { return shown_ == dir; }

 private:
  // Makes dir the directory shown, unless the last change left it so.
  int show(const Node& dir);
  // A change that ended well (0) leaves its directory shown, as the card holds it.
  int settled(int result, std::uint16_t dir);
  // The errno of the operation's one item (the link's failure said in the log first).
  int result_of(Why what, FolderChange change);
  // Whether a failed change met a full volume or a full root.
  bool out_of_room();
  int link_failed(Why what);
  // Whether the 8.3 alias card_name belongs to a directory of the directory shown.
  bool alias_of_directory(const std::string& card_name);
  // The entry's 32 bytes in dir changed by `edit` and written back in its one directory sector;
  // Dir_buf keeps what the card holds when the write fails.
  int edit_entry(const Node& dir, const Node& entry, Why what,
                 const std::function<void(std::uint8_t*)>& edit);

  Session& session_;
  CardReader& reader_;
  std::optional<std::uint16_t> shown_;  // the directory Dir_buf holds as the card does
  EntryMaker entries_;
  std::function<void()> remark_;
  std::uint64_t changes_ = 0;
};

}  // namespace vem
