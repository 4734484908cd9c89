#include "folder/folder_names.h"

#include <cerrno>
#include <optional>
#include <set>

#include "base/cp1250.h"
#include "fat/entry_names.h"
#include "fat/names.h"
#include "fat/new_names.h"

namespace vem {
namespace {

std::string safe_form(std::string name) {
  for (char& ch : name)
    if (ch == '/' || ch == '\0') ch = '_';
  if (name.empty() || name == "." || name == "..") return "_" + name;
  return name;
}

// The byte of the card's names that the long-name entries carry as this unit, if there is one
// (the Polish letters by their table, the first 256 characters as their own byte).
std::optional<char> byte_for(char16_t unit) {
  const std::uint8_t b = Trans_Kat_ASCII(unit);
  if (b == 0 || Trans_ASCII_Kat(b) != unit) return std::nullopt;
  const std::string byte(1, static_cast<char>(b));
  if (from_utf8(to_utf8(byte)) != byte) return std::nullopt;  // no character of Windows-1250
  return static_cast<char>(b);
}

// Whether a card name is kept in its 8.3 entry alone, with no long-name entries.
bool kept_as_83(const std::string& card_name) {
  const auto short_name = as_short_name(card_name);
  if (!short_name) return false;
  const std::string bytes(short_name->begin(), short_name->end());
  const auto trimmed = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
  const std::string base = trimmed(bytes.substr(0, 8)), ext = trimmed(bytes.substr(8));
  return (ext.empty() ? base : base + "." + ext) == card_name;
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

int card_name_of(const std::string& folder_name, std::string& card_name, std::u16string* units) {
  const std::optional<std::u16string> name_units = units_of_utf8(folder_name);
  if (!name_units || name_units->empty()) return -EINVAL;
  // Each unit as the byte the long-name entries carry it as; "_" for the others, whose units
  // are written into the entries once they are made.
  // are written into the entries once they are made; "+", which no alias holds, where "_" would
  // make a name kept in its 8.3 entry alone ("€").
  const auto with = [&](char stand_in) {
    std::string out;
    for (const char16_t unit : *name_units) out += byte_for(unit).value_or(stand_in);
    return out;
  };
  card_name = with('_');
  const bool others = card_name != with('+');
  if (others && kept_as_83(card_name)) card_name = with('+');
  if (card_name.size() > kNewNameMax) return -ENAMETOOLONG;
  std::string kept = card_name;
  Pomin_biale_znaki(kept);
  if (make_long_name_safe(kept) || kept != card_name) return -EINVAL;
  if (others && !units) return -EINVAL;
  if (units) *units = others ? *name_units : std::u16string();
  return 0;
}

}  // namespace vem
