// Commands of the mounted volume: ls and df. Each identifies the --drive (the button mounts it),
// then moves through the recorder list with the same clicks as the window.

#include <cstdio>
#include <iostream>

#include "app/session.h"
#include "base/bytes.h"
#include "base/cp1250.h"
#include "cli/cli.h"
#include "cli/console_ui.h"
#include "cli/core_texts.h"
#include "cli/entry_texts.h"
#include "cli/messages.h"
#include "cli/rec_path.h"
#include "disk/mount.h"
#include "fat/allocation.h"
#include "fat/dir_listing.h"
#include "fat/dir_search.h"
#include "model/controls.h"

namespace vem::cli {

// The packed date and time of the last write, as "2024-05-01 12:34:56".
std::string written_at(const std::uint8_t* entry) {
  const std::uint16_t date = ld16(entry + dir_entry::date), time = ld16(entry + dir_entry::time);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980u + (date >> 9), (date >> 5) & 0x0Fu,
                date & 0x1Fu, time >> 11, (time >> 5) & 0x3Fu, (time & 0x1Fu) * 2);
  return text;
}

namespace {

// The 8.3 name without its padding: "NAGRANIE.WAV", "README".
std::string short_name(const std::uint8_t* entry) {
  auto trimmed = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
  const std::string form = short_form(entry);
  const std::string base = trimmed(form.substr(0, dir_entry::name_len));
  const std::string ext = trimmed(form.substr(dir_entry::name_len + 1));
  return ext.empty() ? base : base + "." + ext;
}

// The attribute letters: directory or volume label, read-only, hidden, system, archive.
std::string attributes(std::uint8_t attr) {
  std::string s = (attr & kAttrDir) ? "d" : (attr & kAttrLabel) ? "v" : "-";
  s += (attr & 0x01) ? 'r' : '-';
  s += (attr & 0x02) ? 'h' : '-';
  s += (attr & 0x04) ? 's' : '-';
  s += (attr & kAttrArchive) ? 'a' : '-';
  return s;
}

// One line of ls -l: attributes, exact bytes, last write, the 8.3 name and the name other
// systems show (the long name in full where there is one), each of the item's own entry.
std::string long_line(const Listed& item) {
  if (item.entry.slot < 0) return "?????  " + for_terminal(item.name);
  const std::uint8_t* e = item.entry.entry.data();
  char size[16];
  std::snprintf(size, sizeof size, "%10u", static_cast<unsigned>(ld32(e + dir_entry::size)));
  char alias[16];
  std::snprintf(alias, sizeof alias, "%-12s", shown(short_name(e)).c_str());
  // An entry without a long name is listed by its padded 8.3 form: shown here without padding.
  return attributes(e[dir_entry::attr]) + " " + size + "  " + written_at(e) + "  " + alias + "  " +
         for_terminal(item.name);
}

int ls(Cli& c, std::vector<std::string>& args) {
  const bool long_form = take_flag(args, "-l");
  if (args.size() > 1) {
    std::cerr << _("usage: vemctl ") << "[--drive D] ls [-l] [PATH]\n";
    return 2;
  }
  int rc = 0;
  if (!mount_drive(c, rc)) return rc;
  std::string why;
  if (!enter_rec_dirs(c, split_rec_path(args.empty() ? std::string() : args[0]), why)) return c.fail(why);
  // Each name as other systems show it (the window's list shows what Windows-1250 holds), then
  // the list's size column. Names come from the card: shown escaped, as ls shows such names.
  bool complete = true;
  for (const Listed& item : listed_items(c, complete)) {
    const std::string& text = item.entry.text;
    const std::string column = text.size() > 6 ? text.substr(text.size() - 6) : std::string();
    std::cout << (long_form ? long_line(item) : for_terminal(item.name) + shown(column)) << "\n";
  }
  // A directory read in part has been said on stderr; what is shown is not all it holds.
  if (!complete && c.session.state().dir.Dir_more) std::cerr << "vemctl: " << shown_core("Katalog obciety !") << "\n";
  return complete ? 0 : 1;
}

int df(Cli& c, std::vector<std::string>& args) {
  if (!args.empty()) {
    std::cerr << _("usage: vemctl ") << "[--drive D] df\n";
    return 2;
  }
  int rc = 0;
  if (!mount_drive(c, rc)) return rc;
  std::cout << free_kb_text(c.session.mount().report().free_kib) << "\n";
  return 0;
}

}  // namespace

void add_fat_commands(CommandTable& t) {
  t.push_back({"ls", "[--drive D] ls [-l] [PATH]",
               "the recorder list of a directory (PATH: directory names separated by /), one item per line; -l: "
               "attributes, exact bytes, date and time of the last write, the 8.3 name and the long name",
               true, ls, {{"-l", false}}});
  t.push_back({"df", "[--drive D] df", "free space of the volume, as the window shows it", true, df, {}, false});
}

}  // namespace vem::cli
