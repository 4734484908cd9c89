#include "exchange/derived_names.h"

#include <algorithm>

namespace vem {

std::string derived_name(const std::string& name, int round) {
  std::string base = name.size() < 5 ? name + " _ _ " : name;
  const std::size_t keep = base.size() - 4;  // characters in front of the letter
  const std::size_t front = std::min(keep, kNewNameMax - 5);
  return base.substr(0, front) + static_cast<char>('B' + round) + base.substr(keep);
}

}  // namespace vem
