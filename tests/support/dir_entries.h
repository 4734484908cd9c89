#pragma once
// Hand-made FAT16 directory entries for tests: short entries and long-name sets laid out the
// way the published FAT layout has them, written into a byte buffer one after the other.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vem::test {

using Entry = std::array<std::uint8_t, 32>;

// A short entry; name11 is the 8 name and 3 extension bytes.
Entry short_entry(std::string_view name11, std::uint8_t attr = 0x20, std::uint16_t cluster = 0, std::uint32_t size = 0);
// The long-name entries of `name` (UTF-16), last piece first as on disk, with this checksum.
std::vector<Entry> long_entries(std::u16string_view name, std::uint8_t checksum);
// UTF-8 -> UTF-16 (test texts only; BMP characters).
std::u16string utf16(std::string_view utf8);

// Appends entries to a directory buffer.
class DirWriter {
 public:
  explicit DirWriter(std::uint8_t* buf) : buf_(buf) {}
  DirWriter& put(const Entry& e);
  DirWriter& put(const std::vector<Entry>& es);
  // A file or directory with a long name (UTF-8) and its alias; the set carries the alias's
  // checksum unless bad_checksum.
  DirWriter& named(std::string_view long_utf8, std::string_view alias11, std::uint8_t attr, std::uint16_t cluster,
                   std::uint32_t size, bool bad_checksum = false);
  DirWriter& end_mark() { return put(Entry{}); }
  std::size_t count() const { return n_; }

 private:
  std::uint8_t* buf_;
  std::size_t n_ = 0;
};

}  // namespace vem::test
