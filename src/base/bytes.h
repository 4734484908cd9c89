#pragma once
// Little-endian loads and stores: every on-disk and on-wire field goes through these.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vem {

// A fixed-size byte record or buffer.
template <std::size_t N>
using Bytes = std::array<std::uint8_t, N>;

inline std::uint16_t ld16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t ld32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// A 16-bit field read as a signed value.
inline std::int16_t lds16(const std::uint8_t* p) { return static_cast<std::int16_t>(ld16(p)); }
inline void st16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void st32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// memcmp and memcpy of n bytes, where n may be 0 and an empty container's pointer null: the
// library calls are undefined for a null pointer even with nothing to compare or copy.
inline bool same_bytes(const void* a, const void* b, std::size_t n) { return n == 0 || std::memcmp(a, b, n) == 0; }
inline void copy_bytes(void* dst, const void* src, std::size_t n) {
  if (n != 0) std::memcpy(dst, src, n);
}

}  // namespace vem
