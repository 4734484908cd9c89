#include "cli/rec_path.h"

#include <fnmatch.h>

#include <algorithm>
#include <iostream>
#include <numeric>
#include <sstream>

#include "app/session.h"
#include "base/cp1250.h"
#include "cli/console_ui.h"
#include "cli/core_texts.h"
#include "cli/messages.h"
#include "exchange/whole_dir.h"
#include "fat/dir_listing.h"
#include "fat/directory.h"
#include "fat/entry_names.h"
#include "fat/names.h"
#include "fat/navigation.h"
#include "fat/new_names.h"
#include "model/controls.h"

namespace vem::cli {
namespace {

constexpr std::string_view kList = ctl::ListBox1;

bool is_pattern(const std::string& s) { return s.find_first_of("*?[") != std::string::npos; }

// A name as the comparisons take it (Windows-1250): padding blanks and trailing dots removed.
std::string compared_form(std::string name) {
  Pomin_biale_znaki(name);
  return name;
}

Listed listed(int index, DirItem entry) {
  const std::string name = entry.slot >= 0 ? entry.utf8 : to_utf8(compared_form(list_item_name(entry.text)));
  const bool directory = lists_a_directory(entry.text);
  return {index, name, directory, std::move(entry)};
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
  bool complete = true;
  return listed_items(c, complete);
}

std::vector<Listed> listed_items(Cli& c, bool& complete) {
  std::vector<DirItem> items =
      shown_dir_items(c.session.state(), c.session.sectors(), c.session.form().items(kList), true, complete);
  std::vector<Listed> out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) out.push_back(listed(static_cast<int>(i), std::move(items[i])));
  return out;
}

std::optional<Listed> item_found_by(Cli& c, const std::string& name) { return ListedItems(c).found(name); }

std::vector<Listed> matching_items(Cli& c, const std::string& pattern, bool directories) {
  return ListedItems(c).matching(pattern, directories);
}

bool mount_drive(Cli& c, int& rc) {
  if (!c.identify_drive()) {
    rc = c.ident_failed();
    return false;
  }
  if (c.session.state().vol.Vol_mounted) return true;
  rc = c.fail(subst(_("no volume mounted on %s: %s"), {c.opt.drive, told(c.session.mount().failure())}));
  return false;
}

// The item is found as the lookup finds a list item's name.
bool enter_dir(Cli& c, const std::string& name, std::string& why) {
  const std::optional<Listed> item = item_found_by(c, name);
  if (!item || !item->directory) {
    why = subst(_("no directory '%s'"), {name});
    return false;
  }
  const std::string listed_name = list_item_name(item->entry.text);
  bool read = false;
  Navigation& nav = c.session.navigation();
  const DirItem& entry = item->entry;
  c.session.run("enter", [&] { read = entry.slot >= 0 ? nav.enter_entry(entry, listed_name) : nav.enter(listed_name); });
  // Judged by what the enter returned and the press's record, not by the message boxes it showed.
  const Outcome& o = c.session.outcome();
  if (!read || !o.ok) {
    why = subst(_("cannot read '%s': %s"), {name, told(!read ? nav.failure() : o.failure)});
    return false;
  }
  // Listed only in part (a damaged chain): said, not fatal. A directory longer than the directory
  // buffer holds is read whole where it is listed (listed_items).
  if (c.session.state().dir.Dir_cut && !c.session.state().dir.Dir_more)
    std::cerr << "vemctl: " << for_terminal(name + ": " + told(c.session.directory().cut_reason())) << "\n";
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

std::vector<DirItem> entries_of(const std::vector<Listed>& items) {
  std::vector<DirItem> out;
  out.reserve(items.size());
  for (const Listed& l : items) out.push_back(l.entry);
  return out;
}

ListedItems::ListedItems(Cli& c) : c_(c), listed_(listed_items(c)) {
  // The first of equal names is the one in the lowest slot, as the directory holds them.
  by_slot_.resize(listed_.size());
  std::iota(by_slot_.begin(), by_slot_.end(), std::size_t{0});
  std::stable_sort(by_slot_.begin(), by_slot_.end(),
                   [this](std::size_t a, std::size_t b) { return listed_[a].entry.slot < listed_[b].entry.slot; });
  for (const std::size_t k : by_slot_) {
    const std::string name = list_item_name(listed_[k].entry.text);
    by_name_.emplace(compared_form(name), k);
    by_caps_.emplace(compared_form(comparison_copy(name)), k);
  }
}

std::optional<Listed> ListedItems::found(const std::string& name) const {
  const auto fat = find_fat_name(by_slot_.begin(), by_slot_.end(), name,
                                 [this](std::size_t k) -> const std::string& { return listed_[k].name; });
  if (fat != by_slot_.end()) return listed_[*fat];
  const std::string sought = from_utf8(name);
  if (const auto it = by_name_.find(compared_form(sought)); it != by_name_.end()) return listed_[it->second];
  if (const auto it = by_caps_.find(compared_form(comparison_copy(sought))); it != by_caps_.end())
    return listed_[it->second];
  // An entry's 8.3 alias names it too ("NAGRANIE.WAV" of "Nagranie z koncertu.wav"), as other
  // systems take either name.
  const std::int32_t owner = c_.session.new_names().short_name_owner(sought);
  for (const Listed& l : listed_)
    if (owner >= 0 && l.entry.slot == owner) return l;
  return std::nullopt;
}

std::vector<Listed> ListedItems::matching(const std::string& pattern, bool directories) const {
  std::vector<Listed> out;
  if (!is_pattern(pattern)) {
    // A plain name finds its entry (the dot items are names like any other).
    if (const auto l = found(pattern); l && l->directory == directories) out.push_back(*l);
    return out;
  }
  // A wildcard takes every entry the list shows but "." and "..": on this volume no name is
  // hidden by a leading dot.
  for (const Listed& l : listed_)
    if (l.directory == directories && l.name != "." && l.name != ".." &&
        fnmatch(pattern.c_str(), l.name.c_str(), FNM_CASEFOLD) == 0)
      out.push_back(l);
  return out;
}

}  // namespace vem::cli
