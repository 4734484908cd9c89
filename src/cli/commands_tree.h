#pragma once
// get -r and put -r: whole trees through the core's walks (the same ">" the window presses on a
// directory item, and MD, Open Files and "<" for each PC folder), with a summary and a progress
// line over the whole tree on a terminal.

#include <functional>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace vem::cli {

// get -r REC_PATH... after the PC folder was taken off args and the answers were prepared;
// open_folder chooses the PC folder with Open Files (typed: a name to type into an empty folder's
// dialog).
// "Open Files" in the PC folder with the name of the first item typed; false, with why, when the
// PC folder did not become the one given.
using OpenPcFolder = std::function<bool(const std::string& first_name, std::string& why)>;
int get_trees(Cli& c, std::vector<std::string>& rec_paths, const OpenPcFolder& open_folder);
// put -r PC_DIR... [REC_DIR]
int put_trees(Cli& c, std::vector<std::string>& args);
// ", N verified" when --verify is on.
std::string verified_text(const Cli& c, int verified);

}  // namespace vem::cli
