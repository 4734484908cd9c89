#include "folder/folder_names.h"

#include <cerrno>
#include <set>

#include "base/cp1250.h"
#include "fat/names.h"
#include "fat/new_names.h"

namespace vem {
namespace {

std::string safe_form(std::string name) {
  for (char& ch : name)
    if (ch == '/' || ch == '\0') ch = '_';
  if (name.empty() || name == "." || name == "..") name.insert(0, "_");
  return name;
}

// UTF-8 of the name other systems read in the long-name entries the card's bytes become.
std::string as_long_name_units(const std::string& card_name) {
  std::string out;
  for (const char ch : card_name) append_utf8(out, Trans_ASCII_Kat(static_cast<unsigned char>(ch)));
  return out;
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

int card_name_of(const std::string& folder_name, std::string& card_name) {
  bool lossy = false;
  card_name = from_utf8(folder_name, &lossy);
  // The long-name entries carry the Polish letters by their table and other bytes as they are:
  // a character that would read back as another is refused.
  if (lossy || card_name.empty() || as_long_name_units(card_name) != folder_name) return -EINVAL;
  if (card_name.size() > kNewNameMax) return -ENAMETOOLONG;
  std::string kept = card_name;
  Pomin_biale_znaki(kept);
  if (make_long_name_safe(kept) || kept != card_name) return -EINVAL;
  return 0;
}

}  // namespace vem
