// Commands of the mounted volume: ls and df. Each identifies the --drive (the button mounts it),
// then moves through the recorder list with the same clicks as the window.

#include <iostream>

#include "base/cp1250.h"
#include "app/session.h"
#include "cli/cli.h"
#include "cli/console_ui.h"
#include "cli/rec_path.h"
#include "disk/mount.h"
#include "fat/allocation.h"
#include "model/controls.h"

namespace vem::cli {
namespace {

constexpr std::string_view kList = ctl::ListBox1;

int ls(Cli& c, std::vector<std::string>& args) {
  if (args.size() > 1) {
    std::cerr << "usage: vemctl [--drive D] ls [PATH]\n";
    return 2;
  }
  int rc = 0;
  if (!mount_drive(c, rc)) return rc;
  std::string why;
  if (!enter_rec_dirs(c, split_rec_path(args.empty() ? std::string() : args[0]), why)) return c.fail(why);
  // Names come from the card: shown escaped, as ls shows such names.
  for (const std::string& item : c.session.form().items(kList)) std::cout << shown(item) << "\n";
  return 0;
}

int df(Cli& c, std::vector<std::string>& args) {
  if (!args.empty()) {
    std::cerr << "usage: vemctl [--drive D] df\n";
    return 2;
  }
  int rc = 0;
  if (!mount_drive(c, rc)) return rc;
  std::cout << free_kb_text(c.session.mount().report().free_kib) << "\n";
  return 0;
}

}  // namespace

void add_fat_commands(CommandTable& t) {
  t.push_back({"ls", "[--drive D] ls [PATH]",
               "the recorder list of a directory (PATH: directory names separated by /), one item per line", true, ls});
  t.push_back({"df", "[--drive D] df", "free space of the volume, as the window shows it", true, df});
}

}  // namespace vem::cli
