#pragma once
// ProgressBar2's percentages: done * 100 / total in 64 bits, so that sizes of several GiB do not
// wrap, held to 0..100.

#include <algorithm>
#include <cstdint>

namespace vem {

inline int percent_of(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return 0;
  return static_cast<int>(std::min<std::uint64_t>(done * 100 / total, 100));
}

}  // namespace vem
