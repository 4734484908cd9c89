#pragma once
// Recorder paths on the command line, "DIR/SUB/NAME", walked the way a person walks them in the
// recorder list: RD Part shows the root again, two clicks on a directory item enter it. Names
// are matched as the recorder's lookup matches them, the last component of a path also as a
// shell-style wildcard.

#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"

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
// dots ignored), when the list shows it.
std::optional<Listed> item_found_by(Cli& c, const std::string& name);
// The items a path's last part names: a plain name as item_found_by finds it, a wildcard by
// fnmatch (case ignored); directories only or files only.
std::vector<Listed> matching_items(Cli& c, const std::string& pattern, bool directories);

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
