// Commands of the mounted volume: ls and df. Each identifies the --drive (the button mounts it),
// then moves through the recorder list with the same clicks as the window.

#include <iostream>
#include <sstream>

#include "app/cp1250.h"
#include "app/session.h"
#include "cli/cli.h"
#include "cli/console_ui.h"

namespace vem::cli {
namespace {

constexpr const char* kList = "ListBox1";

// Identifies and mounts the --drive; false (after saying why) when no volume got mounted.
bool mount_drive(Cli& c, int& rc) {
  const std::size_t messages = c.ui.messages.size();
  if (!c.identify_drive()) {
    rc = c.fail("identification of " + c.opt.drive + " failed: " + c.text("Label1"));
    return false;
  }
  if (c.session.state().vol.Vol_mounted) return true;
  std::string why = "the drive reports no sectors";
  if (c.ui.messages.size() > messages)
    why = to_utf8(c.ui.messages.back());
  else if (c.text("Edit8").rfind("PS:", 0) == 0)
    why = "empty partition entry (" + c.text("Edit7") + " " + c.text("Edit8") + " " + c.text("Edit9") + ")";
  rc = c.fail("no volume mounted on " + c.opt.drive + ": " + why);
  return false;
}

// Enters the directory `name` of the list shown: finds it as the lookup finds a list item's
// name, then clicks its item twice.
bool enter(Cli& c, const std::string& name, std::string& why) {
  State& st = c.session.state();
  FormModel& form = c.session.form();
  if (c.session.lookup().Szukaj_Plik(from_utf8(name)) < 0 || st.dir.Ent_attr != 0x10) {
    why = "no directory '" + name + "'";
    return false;
  }
  const std::string item = st.dir.Found_name.str() + " / <D>";
  int index = -1;
  for (int i = 0; i < form.item_count(kList) && index < 0; ++i)
    if (form.item(kList, i) == item) index = i;
  if (index < 0) {
    why = "'" + name + "' is not in the list";
    return false;
  }
  const std::size_t messages = c.ui.messages.size();
  for (int click = 0; click < 2; ++click) {
    for (int i = 0; i < form.item_count(kList); ++i) form.set_selected(kList, i, i == index);
    form.set_item_index(kList, index);
    c.press("ListBox1Click");
  }
  if (c.ui.messages.size() > messages || c.text("Label1") == "Bledny klaster katalogu !") {
    why = "cannot read '" + name +
          "': " + (c.ui.messages.size() > messages ? to_utf8(c.ui.messages.back()) : c.text("Label1"));
    return false;
  }
  if (c.text("Label1") == "Katalog obciety !" || c.text("Label1") == "Bledny lancuch katalogu !")
    std::cerr << "vemctl: " << name << ": " << c.text("Label1") << "\n";
  return true;
}

int ls(Cli& c, std::vector<std::string>& args) {
  if (args.size() > 1) {
    std::cerr << "usage: vemctl [--drive D] ls [PATH]\n";
    return 2;
  }
  int rc = 0;
  if (!mount_drive(c, rc)) return rc;
  std::istringstream path(args.empty() ? std::string() : args[0]);
  for (std::string part; std::getline(path, part, '/');) {
    if (part.empty()) continue;
    std::string why;
    if (!enter(c, part, why)) return c.fail(why);
  }
  for (const std::string& item : c.session.form().items(kList)) std::cout << to_utf8(item) << "\n";
  return 0;
}

int df(Cli& c, std::vector<std::string>& args) {
  if (!args.empty()) {
    std::cerr << "usage: vemctl [--drive D] df\n";
    return 2;
  }
  int rc = 0;
  if (!mount_drive(c, rc)) return rc;
  std::cout << c.text("Label21") << "\n";
  return 0;
}

}  // namespace

void add_fat_commands(CommandTable& t) {
  t.push_back({"ls", "[--drive D] ls [PATH]",
               "the recorder list of a directory (PATH: directory names separated by /), one item per line", true, ls});
  t.push_back({"df", "[--drive D] df", "free space of the volume, as the window shows it", true, df});
}

}  // namespace vem::cli
