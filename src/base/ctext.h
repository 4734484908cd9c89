#pragma once
// A NUL-terminated single-byte text in a fixed array: the program's name and scratch texts.
// Every write is cut to the array's size, so no text can run past its buffer.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace vem {

template <std::size_t N>
struct CText {
  static_assert(N >= 1);
  std::array<char, N> b{};

  static constexpr std::size_t capacity() { return N - 1; }  // characters, without the NUL

  // Length up to the first NUL.
  std::size_t size() const {
    const void* nul = std::memchr(b.data(), 0, N);
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - b.data()) : N;
  }
  std::string_view view() const { return {b.data(), std::min(size(), capacity())}; }
  std::string str() const { return std::string(view()); }
  char* data() { return b.data(); }

  // Copies text in, cut to the capacity; the bytes behind the NUL are left as they were.
  void set(std::string_view text) {
    const std::size_t n = std::min(text.size(), capacity());
    copy_bytes(b.data(), text.data(), n);
    b[n] = 0;
  }
  void clear() { b[0] = 0; }
  void fill(char c) { b.fill(c); }
  bool operator==(std::string_view other) const { return view() == other; }
  bool operator==(const CText&) const = default;  // every byte, those behind the NUL too
};

}  // namespace vem
