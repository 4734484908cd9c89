#include "exchange/pc_names.h"

#include <algorithm>
#include <array>

#include "fat/names.h"

namespace vem {
namespace {

bool unfit_anywhere(unsigned char b, PcSystem system) {
  if (b == '/' || b < 0x20 || b == 0x7F) return true;
  return system == PcSystem::windows && std::string_view("\\:*?\"<>|").find(static_cast<char>(b)) != std::string_view::npos;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether the name's part before its first dot, trailing blanks aside, is a device Windows
// opens in every folder; its length when it is, else 0.
std::size_t device_length(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string word(base.size(), ' ');
  std::transform(base.begin(), base.end(), word.begin(), upper);
  static constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
  const bool numbered = word.size() == 4 && (word.starts_with("COM") || word.starts_with("LPT")) &&
                        word[3] >= '0' && word[3] <= '9';
  // Windows counts the superscript digits too (UTF-8 of the long name; 1250 has none of them).
  const bool superscript = word.size() == 5 && (word.starts_with("COM") || word.starts_with("LPT")) &&
                           (word.substr(3) == "\xC2\xB9" || word.substr(3) == "\xC2\xB2" || word.substr(3) == "\xC2\xB3");
  const bool device = std::find(kDevices.begin(), kDevices.end(), word) != kDevices.end() || numbered || superscript;
  return device ? base.size() : 0;
}

}  // namespace

PcName pc_name_for(std::string_view recorder_name, PcSystem system) {
  PcName out{std::string(recorder_name), false};
  Pomin_biale_znaki(out.name);
  for (char& c : out.name) {
    if (unfit_anywhere(static_cast<unsigned char>(c), system)) {
      c = '_';
      out.changed = true;
    }
  }
  if (out.name.empty() || out.name == "." || out.name == "..") {
    out.name.assign(std::max<std::size_t>(out.name.size(), 1), '_');
    out.changed = true;
  }
  if (system != PcSystem::windows) return out;
  // Windows drops a name's trailing blanks and dots: "a." would be written as "a".
  for (std::size_t i = out.name.size(); i-- > 0 && (out.name[i] == ' ' || out.name[i] == '.');) {
    out.name[i] = '_';
    out.changed = true;
  }
  if (const std::size_t n = device_length(out.name)) {
    out.name.insert(n, "_");
    out.changed = true;
  }
  return out;
}

}  // namespace vem
