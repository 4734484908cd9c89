/*
 * Trims a recorder name, then replaces bytes one for one, so the last check sees the trimmed text;
 * trimming alone leaves changed false.
 */
#include "exchange/pc_names.h"

#include <algorithm>

#include "fat/names.h"

namespace vem {

PcName pc_name_for(std::string_view recorder_name) {
  PcName out{std::string(recorder_name), false};
  Pomin_biale_znaki(out.name);
  for (char& c : out.name) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '/' || b < 0x20 || b == 0x7F) {
      c = '_';
      out.changed = true;
    }
  }
  if (out.name.empty() || out.name == "." || out.name == "..") {
    // The length is kept, so ".." gives "__", but an empty name still gets one "_".
    out.name.assign(std::max<std::size_t>(out.name.size(), 1), '_');
    out.changed = true;
  }
  return out;
}

}  // namespace vem
