#pragma once
// get -r and put -r: whole trees through the core's walks (the same ">" of directory items as the
// window's, and MD and "<" for each PC folder), with a summary and a progress line over the whole
// tree on a terminal.

#include <string>
#include <vector>

#include "cli/cli.h"
#include "exchange/clash.h"

namespace vem::cli {

// What --overwrite, --rename or --skip chose; without one the copy asks (on a terminal).
Clash chosen_clash(const Cli& c);
// get -r REC_PATH... into the PC folder pc_dir (ending in "/").
int get_trees(Cli& c, std::vector<std::string>& rec_paths, const std::string& pc_dir);
// put -r PC_DIR... [REC_DIR]
int put_trees(Cli& c, std::vector<std::string>& args);
// ", N verified" when --verify is on.
std::string verified_text(const Cli& c, int verified);

}  // namespace vem::cli
