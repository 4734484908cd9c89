// Commands of the link and the raw tools: status, ident, buf, ram, sectors.

#include <iostream>

#include "app/session.h"
#include "model/state.h"
#include "cli/cli.h"
#include "cli/console_ui.h"
#include "media/raw_files.h"
#include "model/controls.h"

namespace vem::cli {
namespace {

int usage_error(std::string_view usage) {
  std::cerr << "usage: vemctl " << usage << "\n";
  return 2;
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
  return 0;
}

int ident(Cli& c, std::vector<std::string>&) {
  if (!c.identify_drive()) return c.fail("identification of " + c.opt.drive + " failed: " + c.text(ctl::Label1));
  std::cout << "model: " << c.text(ctl::Label9) << "\n"
            << "serial: " << c.text(ctl::Label10) << "\n"
            << "sectors: " << c.text(ctl::Edit5) << "\n"
            << "capacity: " << c.text(ctl::Edit6) << "\n";
  // The button goes on to mount the drive's partition.
  if (c.text(ctl::Edit8).rfind("PS:", 0) == 0)
    std::cout << "partition: " << c.text(ctl::Edit7) << " " << c.text(ctl::Edit8) << " " << c.text(ctl::Edit9) << "\n";
  if (c.session.state().vol.Vol_mounted)
    std::cout << "volume: " << c.text(ctl::Edit13) << " " << c.text(ctl::Edit10) << " " << c.text(ctl::Edit11) << ", free "
              << c.text(ctl::Label21) << "\n";
  return 0;
}

// Saves Ram_buf into path with WR BUF -> *.*.
int save_buffer(Cli& c, const std::string& path) {
  c.ui.save_answers.push_back(path);
  c.press(ctl::Button8Click);
  return c.text(ctl::Label1) == "Write OK" ? 0 : c.fail("cannot write " + path);
}

// Loads path into Ram_buf with RD *.* -> BUF.
bool load_buffer(Cli& c, const std::string& path) {
  c.ui.open_answers.push_back({path});
  c.press(ctl::Button9Click);
  return c.text(ctl::Label1) != "Bledy  ";
}

int buffer_command(Cli& c, std::vector<std::string>& args, bool ram) {
  const std::string_view usage = ram ? "ram read|write FILE" : "buf read|write FILE";
  if (args.size() != 2) return usage_error(usage);
  const std::string& path = args[1];
  if (args[0] == "read") {
    c.press(ram ? ctl::Button12Click : ctl::Button6Click);
    if (c.text(ctl::Label1) != "Read OK") return c.fail("reading the recorder's " + std::string(ram ? "RAM" : "buffer") +
                                                      " failed: " + c.text(ctl::Label1) + " (" + c.text(ctl::Label11) + ")");
    const std::string want = ram ? "131072 B obebrano" : "49152 B obebrano";
    if (c.text(ctl::Label11) != want) return c.fail("only " + c.text(ctl::Label11) + " came from the recorder");
    return save_buffer(c, path);
  }
  if (args[0] == "write") {
    if (!load_buffer(c, path)) return c.fail("cannot read " + path);
    c.press(ram ? ctl::Button13Click : ctl::Button7Click);
    return c.text(ctl::Label1) == "Write OK" ? 0 : c.fail("writing to the recorder failed: " + c.text(ctl::Label1));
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
  if (!c.identify_drive()) return c.fail("identification of " + c.opt.drive + " failed: " + c.text(ctl::Label1));
  c.set_edit(ctl::Edit3, args[1]);
  const std::string& path = args.back();
  if (read) {
    if (*last < *first) return c.fail("the last sector is below the first");
    c.set_edit(ctl::Edit4, args[2]);
    const std::uint64_t before = pc_file_size(path).value_or(0);
    c.ui.save_answers.push_back(path);
    c.press(ctl::Button19Click);
    const std::uint64_t want = before + (std::uint64_t{*last} - *first + 1) * kSector;
    if (pc_file_size(path).value_or(0) != want)
      return c.fail("reading sectors stopped: " + c.text(ctl::Label5) + ", " + c.text(ctl::Label1));
    return 0;
  }
  if (c.opt.yes) c.ui.answers["ZAPIS SEKTOROW"] = Answer::yes;
  c.ui.open_answers.push_back({path});
  const std::size_t messages = c.ui.messages.size();
  c.press(ctl::Button22Click);
  if (c.text(ctl::Label1) == "Write SEC Error") return c.fail("the sector write was not confirmed (give --yes)");
  if (c.ui.messages.size() != messages || c.text(ctl::Label1) != "WRITE SEC END" || c.text(ctl::Label5) == "Write Buf Err")
    return c.fail("writing sectors failed: " + c.text(ctl::Label5) + ", " + c.text(ctl::Label1));
  return 0;
}

}  // namespace

void add_link_commands(CommandTable& t) {
  t.push_back({"status", "status [--drain]", "open the recorder, show what it had queued; --drain empties the queue",
               true, status});
  t.push_back({"ident", "[--drive D] ident", "identify the drive: model, serial number, size", true, ident});
  t.push_back({"buf", "buf read|write FILE", "the recorder's 48 KiB transfer buffer to or from a PC file", true,
               [](Cli& c, std::vector<std::string>& a) { return buffer_command(c, a, false); }});
  t.push_back({"ram", "ram read|write FILE", "the recorder's 128 KiB RAM to or from a PC file", true,
               [](Cli& c, std::vector<std::string>& a) { return buffer_command(c, a, true); }});
  t.push_back({"sectors", "[--drive D] sectors read FIRST LAST FILE | sectors write FIRST FILE",
               "raw sectors (hexadecimal LBAs) appended to a PC file, or a PC file written onto sectors (--yes)",
               true, sectors});
}

}  // namespace vem::cli
