#include "cli/rec_path.h"

#include <fnmatch.h>

#include <sstream>

#include "app/cp1250.h"
#include "app/session.h"
#include "fat/directory.h"
#include "fat/names.h"

namespace vem::cli {
namespace {

constexpr const char* kList = "ListBox1";

bool is_pattern(const std::string& s) { return s.find_first_of("*?[") != std::string::npos; }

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
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string name = list_item_name(items[i]);
    Pomin_biale_znaki(name);
    out.push_back({static_cast<int>(i), to_utf8(name), !items[i].empty() && items[i].back() == '>'});
  }
  return out;
}

std::vector<Listed> matching_items(Cli& c, const std::string& pattern, bool directories) {
  std::vector<Listed> out;
  // A plain name is compared as the lookup compares (the dot items are names like any other);
  // a wildcard does not take "." and "..".
  const int flags = FNM_CASEFOLD | (is_pattern(pattern) ? FNM_PERIOD : 0);
  for (const Listed& l : listed_items(c))
    if (l.directory == directories && fnmatch(pattern.c_str(), l.name.c_str(), flags) == 0) out.push_back(l);
  return out;
}

bool enter_rec_dirs(Cli& c, const std::vector<std::string>& dirs, std::string& why) {
  State& st = c.session.state();
  if (st.dir.In_subdir != 0) {
    c.press("Button21Click");  // RD Part lists the root
    if (st.vol.Vol_mounted == 0) {
      why = "cannot read the partition again: " + c.text("Label1");
      return false;
    }
  }
  std::string at;
  for (const std::string& dir : dirs) {
    const std::vector<Listed> found = matching_items(c, dir, true);
    if (found.size() != 1) {
      why = (found.empty() ? "no directory " : "more than one directory matches ") + at + dir;
      return false;
    }
    // Where the list is: a directory entered changes it (a failed read leaves it).
    auto where = [&st] { return std::pair{st.dir.In_subdir, st.dir.Clus_list[0]}; };
    const auto before = where();
    // The first click on a directory item arms it, the second enters (one is enough when an
    // earlier click armed it already).
    for (int click = 0; click < 2 && where() == before; ++click) {
      c.session.form().set_item_index(kList, found[0].index);
      c.press("ListBox1Click");
    }
    if (where() == before) {
      why = "cannot enter " + at + dir + ": " + c.text("Label1");
      return false;
    }
    at += dir + "/";
  }
  return true;
}

void select_rec_items(Cli& c, const std::vector<Listed>& items) {
  FormModel& form = c.session.form();
  const int n = form.item_count(kList);
  for (int i = 0; i < n; ++i) form.set_selected(kList, i, false);
  for (const Listed& l : items) {
    form.set_selected(kList, l.index, true);
    form.set_item_index(kList, l.index);
    c.press("ListBox1Click");
  }
}

}  // namespace vem::cli
