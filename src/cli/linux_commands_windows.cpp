// The commands that need Linux, as the Windows build answers them: mount serves the folder through
// the Linux kernel's FUSE, demo makes its images with the emulator, which stays on Linux.

#include "cli/cli.h"
#include "cli/messages.h"

namespace vem::cli {
namespace {

Command needs_linux(std::string_view name, std::string_view help, const char* why) {
  return {name, name, help, false, [why](Cli& c, std::vector<std::string>&) { return c.fail(_(why)); }};
}

}  // namespace

void add_mount_commands(CommandTable& t) {
  t.push_back(needs_linux("mount", "serves the volume as a folder of the PC (on Linux)",
                          N_("vemctl mount needs Linux (the kernel's FUSE): on Windows, copy with get and put")));
}

void add_demo_commands(CommandTable& t) {
  t.push_back(needs_linux("demo", "makes the emulator's demo images (on Linux)",
                          N_("vemctl demo needs Linux: the recorder's emulator runs there")));
}

}  // namespace vem::cli
