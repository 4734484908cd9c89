#pragma once
// Recorder paths on the command line, "DIR/SUB/NAME", walked the way a person walks them in the
// recorder list: RD Part shows the root again, two clicks on a directory item enter it. Names
// are matched as the recorder's lookup matches them (ASCII case ignored), the last component
// of a path also as a shell-style wildcard.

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
// The items whose name matches `pattern` (fnmatch, case ignored); directories only or files only.
std::vector<Listed> matching_items(Cli& c, const std::string& pattern, bool directories);

// Shows the root and enters each of `dirs`; false, with why, when one is not listed or cannot
// be read.
bool enter_rec_dirs(Cli& c, const std::vector<std::string>& dirs, std::string& why);
// Selects exactly these items with a click on each, as a person ctrl-clicks them (each click
// recounts the selection's size).
void select_rec_items(Cli& c, const std::vector<Listed>& items);

}  // namespace vem::cli
