// vemctl mount: the mounted volume as a folder of the PC, so that every program can read the
// card in place. Identifies and mounts the --drive as its button does, then serves the folder
// until it is unmounted.

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/session.h"
#include "backends/make_driver.h"
#include "cli/cli.h"
#include "cli/console_ui.h"
#include "cli/core_texts.h"
#include "cli/interrupts.h"
#include "cli/messages.h"
#include "cli/rec_path.h"
#include "folder/card_folder.h"
#include "folder/fuse_server.h"
#include "folder/raw_folder.h"
#include "folder/server_log.h"
#include "link/link.h"
#include "media/raw_files.h"

namespace vem::cli {
namespace {

constexpr std::string_view kMountUsage =
    "[--drive D] mount [--foreground] [--read-only] MOUNTPOINT | mount --raw [--writable] [--foreground] MOUNTPOINT";

// A path as the mount table writes it (a blank as \040, a backslash as \134), read back.
std::string unescaped(const std::string& written) {
  std::string out;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] == '\\' && i + 3 < written.size() && written.find_first_not_of("01234567", i + 1) >= i + 4) {
      out += static_cast<char>(std::stoi(written.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += written[i];
    }
  }
  return out;
}

// What is mounted at the full path `at`, as the mount table names it; empty when nothing is. A
// second folder there would hide the first one, which goes on holding the recorder unseen.
std::string mounted_at(const std::string& at) {
  std::ifstream table("/proc/self/mountinfo");
  for (std::string line; std::getline(table, line);) {
    // "36 35 98:0 / /mnt/card rw,nosuid - fuse.vemctl vemctl:/dev/ttyUSB0:card rw,..."
    std::istringstream words(line);
    std::string id, parent, device, root, point, word;
    words >> id >> parent >> device >> root >> point;
    if (unescaped(point) != at) continue;
    while (words >> word && word != "-") {
    }
    std::string type, source;
    words >> type >> source;
    return source.empty() ? type : source;
  }
  return {};
}

// The mount table's name of the folder: the device and the drive it serves.
std::string source_name(const Cli& c) {
  return "vemctl:" + resolve_device_spec(c.opt.device) + ":" + (c.opt.drive == "pcc" ? "card" : c.opt.drive);
}

// The folder's log, its reasons told in the command line's words.
ServerLog told_log() {
  ServerLog log;
  log.tell_with([](const Reason& r) { return told(r); });
  return log;
}

// The drives and their partitions as files of sectors, for the disk tools. Writable only once the
// sector write's question was answered Yes.
int mount_raw(Cli& c, const std::string& mountpoint, bool writable, bool foreground) {
  if (writable && !c.confirmed(kSectorWriteQuestion, kSectorWriteTitle))
    return c.fail(_("the sector write was not confirmed (give --yes)"));
  c.ui.detach();
  release_interrupts();
  ServerLog log = told_log();
  RawFolder folder(c.session, log, writable ? RawFolder::Access::read_write : RawFolder::Access::read_only);
  if (folder.files().empty()) return c.fail(_("neither the card nor the disk answered: nothing to serve"));
  Reason why;
  if (serve_raw_folder(folder, log, {mountpoint, "vemctl:raw", foreground, !writable}, why) != 0) return c.fail(told(why));
  c.session.link().set_failure({});
  return 0;
}

int mount(Cli& c, std::vector<std::string>& args) {
  const bool foreground = take_flag(args, "--foreground");
  const bool read_only = take_flag(args, "--read-only");
  const bool raw = take_flag(args, "--raw");
  const bool writable = take_flag(args, "--writable");
  if (args.size() != 1 || args[0].starts_with("-") || (writable && !raw) || (raw && read_only)) {
    std::cerr << _("usage: vemctl ") << kMountUsage << "\n";
    return 2;
  }
  // The folder is unmounted by its full path after the server has left the working directory.
  std::unique_ptr<char, decltype(&::free)> full(::realpath(args[0].c_str(), nullptr), &::free);
  struct stat st {};
  if (!full || ::stat(full.get(), &st) != 0 || !S_ISDIR(st.st_mode))
    return c.fail(subst(_("%s: not a folder to mount on"), {args[0]}));
  if (const std::string held = mounted_at(full.get()); !held.empty())
    return c.fail(subst(_("%s: %s is mounted there already"), {args[0], held}));
  if (raw) return mount_raw(c, full.get(), writable, foreground);
  int rc = 0;
  if (!mount_drive(c, rc)) return rc;
  c.ui.detach();         // no progress lines while serving
  release_interrupts();  // the server takes the signals: one unmounts the folder
  ServerLog log = told_log();
  const char* tmp = std::getenv("TMPDIR");
  CardFolder folder(c.session, log, read_only ? CardFolder::Access::read_only : CardFolder::Access::read_write,
                    tmp && *tmp ? tmp : "/tmp");
  Reason why;
  if (serve_folder(folder, log, {full.get(), source_name(c), foreground, read_only}, why) != 0)
    return c.fail(told(why));
  // Each call that met a link failure failed on its own and said so in the log; the folder served
  // until it was unmounted, which is the command's success.
  c.session.link().set_failure({});
  return 0;
}

}  // namespace

void add_mount_commands(CommandTable& t) {
  t.push_back({"mount", kMountUsage,
               "serves the volume as a folder at MOUNTPOINT, private to you (--read-only: nothing can be changed); "
               "returns once it is mounted (--foreground: serves until unmounted); fusermount3 -u MOUNTPOINT ends it; "
               "--raw: the card and the disk as files of sectors instead (card.img, card-1.img, disk.img, "
               "disk-1.img..disk-4.img), for the disk tools, written only with --writable",
               true, mount, {{"--foreground", false}, {"--read-only", false}, {"--raw", false}, {"--writable", false}}});
}

}  // namespace vem::cli
