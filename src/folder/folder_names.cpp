#include "folder/folder_names.h"

#include <set>

namespace vem {
namespace {

std::string safe_form(std::string name) {
  for (char& ch : name)
    if (ch == '/' || ch == '\0') ch = '_';
  if (name.empty() || name == "." || name == "..") name.insert(0, "_");
  return name;
}

}  // namespace

std::vector<std::string> folder_names(const std::vector<std::string>& card_names) {
  std::vector<std::string> out;
  std::set<std::string> taken;
  for (const std::string& card_name : card_names) {
    const std::string base = safe_form(card_name);
    std::string name = base;
    for (int n = 2; taken.contains(name); ++n) name = base + "~" + std::to_string(n);
    taken.insert(name);
    out.push_back(std::move(name));
  }
  return out;
}

}  // namespace vem
