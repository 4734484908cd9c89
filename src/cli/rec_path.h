#pragma once
// Recorder paths on the command line, "DIR/SUB/NAME", walked the way a person walks them in the
// recorder list: RD Part shows the root again, two clicks on a directory item enter it. Names
// are matched as the recorder's lookup matches them, the last component of a path also as a
// shell-style wildcard.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/cli.h"
#include "fat/name_index.h"
#include "model/outcome.h"

namespace vem::cli {

// An item of the recorder list: its index, its name as shown (padding blanks removed, UTF-8).
struct Listed {
  int index;
  std::string name;
  bool directory;
};

std::vector<std::string> split_rec_path(const std::string& path);
std::vector<Listed> listed_items(Cli& c);
// The item of the entry Szukaj_Plik finds for `name` (upper case, padding blanks and trailing
// dots ignored), else of the entry whose 8.3 alias `name` is, when the list shows it.
std::optional<Listed> item_found_by(Cli& c, const std::string& name);
// The items a path's last part names: a plain name as item_found_by finds it, a wildcard by
// fnmatch (case ignored); directories only or files only.
std::vector<Listed> matching_items(Cli& c, const std::string& pattern, bool directories);

// The list shown, taken once for many lookups in it: a plain name costs a lookup, not a copy of
// the list.
class ListedItems {
 public:
  explicit ListedItems(Cli& c);
  // What matching_items gives, while the list is the one taken.
  std::vector<Listed> matching(const std::string& pattern, bool directories) const;

 private:
  Cli& c_;
  std::vector<Listed> listed_;
  std::unordered_map<std::string, std::size_t> by_name_;  // as the lookup leaves a found name
  Outcome scratch_;                                       // lookups record nothing
  std::unique_ptr<NameIndex> index_;
};

// Identifies and mounts the --drive; false (after saying why, rc the exit code) when no volume
// got mounted.
bool mount_drive(Cli& c, int& rc);
// Enters the directory `name` of the list shown (two clicks on its item); false, with why, when
// there is none or it cannot be read.
bool enter_dir(Cli& c, const std::string& name, std::string& why);
// Shows the root (RD Part, when a subdirectory is shown) and enters each of `dirs`.
bool enter_rec_dirs(Cli& c, const std::vector<std::string>& dirs, std::string& why);
// The list's texts of these items, the input of the operations that take recorder list items.
std::vector<std::string> listed_texts(Cli& c, const std::vector<Listed>& items);

}  // namespace vem::cli
