#pragma once
// Recorder paths on the command line, "DIR/SUB/NAME", walked the way a person walks them in the
// recorder list: RD Part shows the root again, two clicks on a directory item enter it. A name
// finds the entry of that very name first, case included, then the first that the recorder's
// lookup matches; the last component of a path may also be a shell-style wildcard. Every item
// carries its entry, which the operations act on.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/cli.h"
#include "fat/dir_search.h"

namespace vem::cli {

// An item of the recorder list: its index, its name as other systems show it (the long name in
// full, or the 8.3 name with its case flags; UTF-8), and the entry it is.
struct Listed {
  int index;
  std::string name;
  bool directory;
  DirItem entry;
};

std::vector<std::string> split_rec_path(const std::string& path);
// The items of the directory shown, in the list's order: all of a directory longer than the
// directory buffer holds, read whole; `complete` false when some stay unlisted (a damaged chain).
std::vector<Listed> listed_items(Cli& c);
std::vector<Listed> listed_items(Cli& c, bool& complete);
// The item `name` names (see ListedItems::found).
std::optional<Listed> item_found_by(Cli& c, const std::string& name);
// The items a path's last part names: a plain name as item_found_by finds it, a wildcard by
// fnmatch (case ignored); directories only or files only.
std::vector<Listed> matching_items(Cli& c, const std::string& pattern, bool directories);

// The list shown, taken once for many lookups in it.
class ListedItems {
 public:
  explicit ListedItems(Cli& c);
  // The item of the entry whose name is `name`, case included; else of the first whose name is
  // the same to FAT (the case of ASCII and Polish letters aside); else as the recorder's lookup
  // matches list names (padding blanks and trailing dots ignored, the exact one first); else of
  // the entry whose 8.3 alias `name` is. Among equal names the lowest slot wins.
  std::optional<Listed> found(const std::string& name) const;
  // What matching_items gives, while the list is the one taken.
  std::vector<Listed> matching(const std::string& pattern, bool directories) const;

 private:
  Cli& c_;
  std::vector<Listed> listed_;
  std::vector<std::size_t> by_slot_;  // indexes of listed_ in directory order
  std::unordered_map<std::string, std::size_t> by_name_;  // names as typed, padding removed
  std::unordered_map<std::string, std::size_t> by_caps_;  // the same, upper-cased
};

// Identifies and mounts the --drive; false (after saying why, rc the exit code) when no volume
// got mounted.
bool mount_drive(Cli& c, int& rc);
// Enters the directory `name` of the list shown (two clicks on its item); false, with why, when
// there is none or it cannot be read.
bool enter_dir(Cli& c, const std::string& name, std::string& why);
// Shows the root (RD Part, when a subdirectory is shown) and enters each of `dirs`.
bool enter_rec_dirs(Cli& c, const std::vector<std::string>& dirs, std::string& why);
// The entries of these items, the input of the operations that act on entries.
std::vector<DirItem> entries_of(const std::vector<Listed>& items);

}  // namespace vem::cli
