#pragma once
// A read-only view of a directory buffer: `count` entries of 32 bytes from its start. The pure
// lookups, deletion and make-directory cores read a directory through it, so that they take
// their inputs as arguments and can be tested on a plain byte array.

#include <cstddef>
#include <cstdint>

#include "model/state.h"
#include "records/dir_entries.h"

namespace vem {

class DirView {
 public:
  DirView(const std::uint8_t* bytes, std::uint32_t count) : bytes_(bytes), count_(count) {}
  // The directory held in Dir_buf, as far as passes look at it (Dir_count entries).
  static DirView of(const State& st) { return {st.Dir_buf.data(), st.dir.Dir_count}; }

  std::uint32_t count() const { return count_; }
  const std::uint8_t* entry(std::size_t i) const { return bytes_ + i * kEntry; }
  std::uint8_t first(std::size_t i) const { return entry(i)[dir_entry::name]; }
  std::uint8_t attr(std::size_t i) const { return entry(i)[dir_entry::attr]; }
  // A slot a new entry may take: end mark or deleted.
  bool free(std::size_t i) const { return first(i) == kEndMark || first(i) == kDeleted; }

 private:
  const std::uint8_t* bytes_;
  std::uint32_t count_;
};

}  // namespace vem
