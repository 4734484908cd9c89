// Commands of the link and the raw tools: status, ident, buf, ram, sectors. Each judges the
// outcome record of the buttons it presses, never their label texts.

#include <iostream>

#include "app/session.h"
#include "backends/ftdi_driver.h"
#include "model/outcome.h"
#include "model/state.h"
#include "cli/cli.h"
#include "cli/console_ui.h"
#include "disk/ident.h"
#include "disk/mount.h"
#include "fat/allocation.h"
#include "media/raw_files.h"
#include "model/controls.h"

namespace vem::cli {
namespace {

int usage_error(std::string_view usage) {
  std::cerr << "usage: vemctl " << usage << "\n";
  return 2;
}

// The FTDI devices this machine shows, numbered as ftdi:INDEX counts them.
void list_ftdi() {
  std::string error;
  const auto devices = list_ftdi_devices(error);
  if (devices.empty()) {
    std::cout << "FTDI devices: none seen" << (error.empty() ? "" : " (" + error + ")") << "\n";
    return;
  }
  std::cout << "FTDI devices (--device ftdi:INDEX):\n";
  for (const auto& d : devices) {
    std::cout << "  " << d.index << "  ";
    if (d.problem.empty())
      std::cout << "serial " << (d.serial.empty() ? "-" : d.serial) << "  \"" << d.description << "\"\n";
    else
      std::cout << d.problem << "\n";
  }
}

int status(Cli& c, std::vector<std::string>& args) {
  const bool drain = take_flag(args, "--drain");
  std::cout << "link: " << c.text(ctl::Label1) << "\n";
  std::cout << "queued at start-up (drained): " << c.text(ctl::Label4) << "\n";
  if (drain) {
    c.ui.answers["Zerowanie bufora odczytu"] = Answer::yes;
    c.press(ctl::Button4Click);
    std::cout << "queued: " << c.text(ctl::Label4) << " (drained)\n";
  }
  list_ftdi();
  return 0;
}

int ident(Cli& c, std::vector<std::string>&) {
  if (!c.identify_drive()) return c.ident_failed();
  const IdentReport& id = c.session.ident().report();
  // What the drive says of itself is shown escaped, as names from the card are.
  std::cout << "model: " << shown(id.model) << "\n"
            << "serial: " << shown(id.serial) << "\n"
            << "sectors: " << sectors_text(id.sectors) << "\n"
            << "capacity: " << capacity_text(id.sectors) << "\n";
  // The button goes on to mount the drive's partition.
  const MountReport& m = c.session.mount().report();
  if (m.entry_read) std::cout << "partition: " << m.size << " " << m.start << " " << m.system_id << "\n";
  if (m.mounted)
    std::cout << "volume: " << m.letter << " " << m.sec_per_clus << " " << m.fat_size << ", free "
              << free_kb_text(m.free_kib) << "\n";
  return 0;
}

// The last press's outcome: 0 when it did all it was asked, else says what and how much (in
// `unit`; the sector tools say it themselves, with the sectors' numbers).
int judge(Cli& c, const std::string& what, const char* unit = nullptr) {
  const Outcome& o = c.session.outcome();
  if (o.ok) return 0;
  std::string counts;
  if (unit && o.asked) counts = " (" + std::to_string(o.done) + " of " + std::to_string(o.asked) + " " + unit + ")";
  return c.fail(what + " failed: " + o.failure + counts);
}

// Saves Ram_buf into path with WR BUF -> *.*.
int save_buffer(Cli& c, const std::string& path) {
  c.ui.save_answers.push_back(path);
  c.press(ctl::Button8Click);
  return judge(c, "saving the buffer image to " + path, "bytes");
}

// Loads path into Ram_buf with RD *.* -> BUF.
int load_buffer(Cli& c, const std::string& path) {
  c.ui.open_answers.push_back({path});
  c.press(ctl::Button9Click);
  return judge(c, "loading " + path, "bytes");
}

int buffer_command(Cli& c, std::vector<std::string>& args, bool ram) {
  const std::string_view usage = ram ? "ram read|write FILE" : "buf read|write FILE";
  if (args.size() != 2) return usage_error(usage);
  const std::string& path = args[1];
  const std::string what = ram ? "the recorder's RAM" : "the recorder's buffer";
  if (args[0] == "read") {
    c.press(ram ? ctl::Button12Click : ctl::Button6Click);
    if (const int rc = judge(c, "reading " + what, "bytes")) return rc;
    return save_buffer(c, path);
  }
  if (args[0] == "write") {
    if (const int rc = load_buffer(c, path)) return rc;
    c.press(ram ? ctl::Button13Click : ctl::Button7Click);
    return judge(c, "writing " + what, "bytes");
  }
  return usage_error(usage);
}

int sectors(Cli& c, std::vector<std::string>& args) {
  constexpr std::string_view usage = "[--drive D] sectors read FIRST LAST FILE | sectors write FIRST FILE";
  const bool read = !args.empty() && args[0] == "read" && args.size() == 4;
  const bool write = !args.empty() && args[0] == "write" && args.size() == 3;
  if (!read && !write) return usage_error(usage);
  const auto first = parse_hex_lba(args[1]);
  const auto last = read ? parse_hex_lba(args[2]) : first;
  if (!first || !last) return c.fail("sector numbers are hexadecimal LBAs of at most 8 digits");
  if (read && *last < *first) return c.fail("the last sector is below the first");
  if (!c.identify_drive()) return c.ident_failed();
  c.set_edit(ctl::Edit3, args[1]);
  const std::string& path = args.back();
  if (read) {
    c.set_edit(ctl::Edit4, args[2]);
    c.ui.save_answers.push_back(path);
    c.press(ctl::Button19Click);
    return judge(c, "reading sectors into " + path);
  }
  if (c.opt.yes) c.ui.answers["ZAPIS SEKTOROW"] = Answer::yes;
  c.ui.open_answers.push_back({path});
  c.press(ctl::Button22Click);
  const auto& asked = c.ui.questions;
  if (asked.empty() || asked.back().title != "ZAPIS SEKTOROW" || asked.back().answer != Answer::yes)
    return c.fail("the sector write was not confirmed (give --yes)");
  return judge(c, "writing sectors from " + path);
}

}  // namespace

void add_link_commands(CommandTable& t) {
  t.push_back({"status", "status [--drain]",
               "open the recorder, show what it had queued (--drain empties the queue) and the FTDI devices seen",
               true, status, {{"--drain", false}}, false});
  t.push_back({"ident", "[--drive D] ident", "identify the drive: model, serial number, size", true, ident, {}, false});
  t.push_back({"buf", "buf read|write FILE", "the recorder's 48 KiB transfer buffer to or from a PC file", true,
               [](Cli& c, std::vector<std::string>& a) { return buffer_command(c, a, false); }});
  t.push_back({"ram", "ram read|write FILE", "the recorder's 128 KiB RAM to or from a PC file", true,
               [](Cli& c, std::vector<std::string>& a) { return buffer_command(c, a, true); }});
  t.push_back({"sectors", "[--drive D] sectors read FIRST LAST FILE | sectors write FIRST FILE",
               "raw sectors (hexadecimal LBAs) appended to a PC file, or a PC file written onto sectors (--yes)",
               true, sectors});
}

}  // namespace vem::cli
