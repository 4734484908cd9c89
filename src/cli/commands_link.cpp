// Commands of the link and the raw tools: status, ident, buf, ram, sectors. Each judges the
// outcome record of the buttons it presses, never their label texts.

#include <iostream>

#include "app/session.h"
#include "model/outcome.h"
#include "model/state.h"
#include "cli/cli.h"
#include "cli/console_ui.h"
#include "cli/core_texts.h"
#include "cli/devices.h"
#include "cli/messages.h"
#include "disk/ident.h"
#include "disk/mount.h"
#include "fat/allocation.h"
#include "media/raw_files.h"
#include "model/controls.h"

namespace vem::cli {
namespace {

// The drive pads its model and serial number with blanks to their fields' width (the window
// shows them so); a line of the command line carries the words alone.
std::string_view unpadded(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Usage goes to standard error, so output piped elsewhere holds only results; callers pass the 2
// straight on as the command's result.
int usage_error(std::string_view usage) {
  std::cerr << _("usage: vemctl ") << usage << "\n";
  return 2;
}

int status(Cli& c, std::vector<std::string>& args) {
  const bool drain = take_flag(args, "--drain");
  std::cout << _("link: ") << shown_core(c.session.form().text(ctl::Label1)) << "\n";
  std::cout << _("queued at start-up (drained): ") << c.text(ctl::Label4) << "\n";
  if (drain) {
    if (c.session.shell().queued_bytes() != 0) c.session.shell().drain_queued();
    std::cout << subst(_("queued: %s (drained)"), {c.text(ctl::Label4)}) << "\n";
  }
  list_devices();
  return 0;
}

int ident(Cli& c, std::vector<std::string>&) {
  if (!c.identify_drive()) return c.ident_failed();
  const IdentReport& id = c.session.ident().report();
  // What the drive says of itself is shown escaped, as names from the card are.
  std::cout << _("model: ") << shown(unpadded(id.model)) << "\n"
            << _("serial: ") << shown(unpadded(id.serial)) << "\n"
            << _("sectors: ") << sectors_text(id.sectors) << "\n"
            << _("capacity: ") << capacity_text(id.sectors) << "\n";
  // The button goes on to mount the drive's partition.
  const MountReport& m = c.session.mount().report();
  if (m.entry_read) std::cout << _("partition: ") << m.size << " " << m.start << " " << m.system_id << "\n";
  if (m.mounted)
    std::cout << _("volume: ") << m.letter << " " << m.sec_per_clus << " " << m.fat_size
              << subst(_(", free %s"), {free_kb_text(m.free_kib)}) << "\n";
  return 0;
}

// The last press's outcome: 0 when it did all it was asked, else says what and how much (in
// `unit`; the sector tools say it themselves, with the sectors' numbers).
int judge(Cli& c, const std::string& what, bool in_bytes = false) {
  const Outcome& o = c.session.outcome();
  if (o.ok) return 0;
  std::string counts;
  // Byte counts are added only when some were asked for, so a press that failed before it knew its
  // size prints no "0 of 0". A buffer transfer broken off early might read " (4096 of 49152
  // bytes)".
  if (in_bytes && o.asked) counts = subst(_(" (%s of %s bytes)"), {std::to_string(o.done), std::to_string(o.asked)});
  return c.fail(subst(_("%s failed: %s"), {what, told(o.failure)}) + counts);
}

// Saves Ram_buf into path with WR BUF -> *.*.
int save_buffer(Cli& c, const std::string& path) {
  // Queued before the press, because the handler asks for the file name while it runs and
  // save_file takes the answer from this queue.
  c.ui.save_answers.push_back(path);
  c.press(ctl::Button8Click);
  return judge(c, subst(_("saving the buffer image to %s"), {path}), true);
}

// Loads path into Ram_buf with RD *.* -> BUF.
int load_buffer(Cli& c, const std::string& path) {
  // Each queued answer is the list of files one open dialog returns, hence the braces around a
  // single path.
  c.ui.open_answers.push_back({path});
  c.press(ctl::Button9Click);
  return judge(c, subst(_("loading %s"), {path}), true);
}

// Both commands go through Ram_buf in two presses: read takes recorder to buffer to file, write
// takes file to buffer to recorder. The flag ram only chooses the recorder's button and the texts.
int buffer_command(Cli& c, std::vector<std::string>& args, bool ram) {
  const std::string_view usage = ram ? "ram read|write FILE" : "buf read|write FILE";
  if (args.size() != 2) return usage_error(usage);
  const std::string& path = args[1];
  if (args[0] == "read") {
    c.press(ram ? ctl::Button12Click : ctl::Button6Click);
    // A failed read returns here, so an incomplete buffer is not saved over the PC file.
    if (const int rc = judge(c, ram ? _("reading the recorder's RAM") : _("reading the recorder's buffer"), true))
      return rc;
    return save_buffer(c, path);
  }
  if (args[0] == "write") {
    // The recorder's button is pressed only after the whole file was loaded.
    if (const int rc = load_buffer(c, path)) return rc;
    c.press(ram ? ctl::Button13Click : ctl::Button7Click);
    return judge(c, ram ? _("writing the recorder's RAM") : _("writing the recorder's buffer"), true);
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
  if (!first || !last) return c.fail(_("sector numbers are hexadecimal LBAs of at most 8 digits"));
  if (read && *last < *first) return c.fail(_("the last sector is below the first"));
  if (!c.identify_drive()) return c.ident_failed();
  c.set_edit(ctl::Edit3, args[1]);
  const std::string& path = args.back();
  if (read) {
    c.set_edit(ctl::Edit4, args[2]);
    c.ui.save_answers.push_back(path);
    c.press(ctl::Button19Click);
    return judge(c, subst(_("reading sectors into %s"), {path}));
  }
  if (!c.confirmed(kSectorWriteQuestion, kSectorWriteTitle))
    return c.fail(_("the sector write was not confirmed (give --yes)"));
  c.session.run(ctl::Button22Click, [&] {
    c.session.raw_files().write_sectors(true, {path}, {std::string(ctl::Edit3), args[1]});
  });
  return judge(c, subst(_("writing sectors from %s"), {path}));
}

}  // namespace

void add_link_commands(CommandTable& t) {
  t.push_back({"status", "status [--drain]",
               "open the recorder, show what it had queued (--drain empties the queue) and the FTDI devices seen",
               true, status, {{"--drain", false}}, false});
  t.push_back({"devices", "devices", "list the devices --device can name: the FTDI devices (on Windows the COM ports)",
               false, [](Cli&, std::vector<std::string>&) {
                 list_devices();
                 return 0;
               }, {}, false});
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
