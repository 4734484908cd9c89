#include "cli/rec_path.h"

#include <fnmatch.h>

#include <iostream>
#include <sstream>

#include "app/session.h"
#include "base/cp1250.h"
#include "cli/console_ui.h"
#include "cli/core_texts.h"
#include "cli/messages.h"
#include "fat/directory.h"
#include "fat/names.h"
#include "fat/new_names.h"
#include "model/controls.h"

namespace vem::cli {
namespace {

constexpr std::string_view kList = ctl::ListBox1;

bool is_pattern(const std::string& s) { return s.find_first_of("*?[") != std::string::npos; }

Listed listed(int index, const std::string& item) {
  std::string name = list_item_name(item);
  Pomin_biale_znaki(name);
  return {index, to_utf8(name), !item.empty() && item.back() == '>'};
}

}  // namespace

std::vector<std::string> split_rec_path(const std::string& path) {
  std::vector<std::string> parts;
  std::istringstream in(path);
  for (std::string part; std::getline(in, part, '/');)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

std::vector<Listed> listed_items(Cli& c) {
  std::vector<Listed> out;
  const std::vector<std::string> items = c.session.form().items(kList);
  for (std::size_t i = 0; i < items.size(); ++i) out.push_back(listed(static_cast<int>(i), items[i]));
  return out;
}

namespace {

// The list item of the entry the lookup found last.
std::optional<Listed> item_of_found(Cli& c) {
  const std::string found = c.session.state().dir.Found_name.str();
  const std::vector<std::string> items = c.session.form().items(kList);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (list_item_name(items[i]) == found) return listed(static_cast<int>(i), items[i]);
  return std::nullopt;
}

// The item whose entry has `name` as its 8.3 alias ("NAGRANIE.WAV" of "Nagranie z koncertu.wav"),
// as other systems take either name.
std::optional<Listed> item_by_alias(Cli& c, const std::string& name) {
  const std::int32_t owner = c.session.new_names().short_name_owner(from_utf8(name));
  if (owner < 0) return std::nullopt;
  for (const Listed& l : listed_items(c))
    if (c.session.lookup().Szukaj_Plik(from_utf8(l.name)) == owner) return item_of_found(c);
  return std::nullopt;
}

}  // namespace

std::optional<Listed> item_found_by(Cli& c, const std::string& name) {
  if (c.session.lookup().Szukaj_Plik(from_utf8(name)) >= 0)
    if (auto item = item_of_found(c)) return item;
  return item_by_alias(c, name);
}

std::vector<Listed> matching_items(Cli& c, const std::string& pattern, bool directories) {
  std::vector<Listed> out;
  if (!is_pattern(pattern)) {
    // A plain name finds what the window's lookup finds (the dot items are names like any other).
    if (const auto l = item_found_by(c, pattern); l && l->directory == directories) out.push_back(*l);
    return out;
  }
  // A wildcard takes every entry the list shows but "." and "..": on this volume no name is
  // hidden by a leading dot.
  for (const Listed& l : listed_items(c))
    if (l.directory == directories && l.name != "." && l.name != ".." &&
        fnmatch(pattern.c_str(), l.name.c_str(), FNM_CASEFOLD) == 0)
      out.push_back(l);
  return out;
}

bool mount_drive(Cli& c, int& rc) {
  if (!c.identify_drive()) {
    rc = c.ident_failed();
    return false;
  }
  if (c.session.state().vol.Vol_mounted) return true;
  rc = c.fail(subst(_("no volume mounted on %s: %s"), {c.opt.drive, told(to_utf8(c.session.mount().failure()))}));
  return false;
}

// The item is found as the lookup finds a list item's name.
bool enter_dir(Cli& c, const std::string& name, std::string& why) {
  FormModel& form = c.session.form();
  const std::optional<Listed> item = item_found_by(c, name);
  if (!item || !item->directory) {
    why = subst(_("no directory '%s'"), {name});
    return false;
  }
  const std::string listed_name = list_item_name(form.item(kList, item->index));
  const std::size_t messages = c.ui.messages.size();
  bool read = false;
  c.session.run("enter", [&] { read = c.session.navigation().enter(listed_name); });
  read = read && c.session.outcome().ok;
  if (c.ui.messages.size() > messages || !read) {
    why = subst(_("cannot read '%s': %s"), {name, told(c.ui.messages.size() > messages ? to_utf8(c.ui.messages.back())
                                                                                       : c.session.outcome().failure)});
    return false;
  }
  // Listed only in part (a damaged chain, or more than the directory buffer holds): said, not fatal.
  if (c.session.state().dir.Dir_cut)
    std::cerr << "vemctl: " << for_terminal(name + ": " + told(to_utf8(c.session.form().text(ctl::Label1)))) << "\n";
  return true;
}

bool enter_rec_dirs(Cli& c, const std::vector<std::string>& dirs, std::string& why) {
  if (c.session.state().dir.In_subdir != 0) {
    c.press(ctl::Button21Click);  // RD Part lists the root
    if (c.session.state().vol.Vol_mounted == 0) {
      why = subst(_("cannot read the partition again: %s"), {shown_core(c.session.form().text(ctl::Label1))});
      return false;
    }
  }
  for (const std::string& dir : dirs)
    if (!enter_dir(c, dir, why)) return false;
  return true;
}

std::vector<std::string> listed_texts(Cli& c, const std::vector<Listed>& items) {
  std::vector<std::string> out;
  for (const Listed& l : items) out.push_back(c.session.form().item(kList, l.index));
  return out;
}

ListedItems::ListedItems(Cli& c)
    : c_(c),
      listed_(listed_items(c)),
      index_(std::make_unique<NameIndex>(Env{c.session.state(), c.session.form(), c.ui, scratch_})) {
  const std::vector<std::string> items = c.session.form().items(kList);
  for (std::size_t i = 0; i < items.size(); ++i) by_name_.emplace(list_item_name(items[i]), i);
}

std::vector<Listed> ListedItems::matching(const std::string& pattern, bool directories) const {
  if (is_pattern(pattern)) return matching_items(c_, pattern, directories);
  std::vector<Listed> out;
  // A name the index does not know may still be an entry's 8.3 alias.
  if (index_->Szukaj_Plik(from_utf8(pattern)) < 0) return matching_items(c_, pattern, directories);
  const auto it = by_name_.find(c_.session.state().dir.Found_name.str());
  if (it != by_name_.end() && listed_[it->second].directory == directories) out.push_back(listed_[it->second]);
  return out;
}

}  // namespace vem::cli
