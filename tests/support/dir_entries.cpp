/*
 * Builds 32-byte FAT directory entries in memory for tests. A long name passes through utf16, is
 * cut by long_entries into pieces of 13 units that carry the checksum of the short entry, and
 * DirWriter lays those pieces directly in front of that short entry. DirWriter keeps just a
 * pointer and a count, so the caller must supply a buffer that outlives it and has 32 bytes for
 * each entry put.
 */
#include "support/dir_entries.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "fat/names.h"

namespace vem::test {

Entry short_entry(std::string_view name11, std::uint8_t attr, std::uint16_t cluster, std::uint32_t size) {
  Entry e{};
  // Spaces first, so that a name under 11 bytes comes out padded; a longer one is cut at 11.
  std::memset(e.data(), ' ', 11);
  std::memcpy(e.data(), name11.data(), std::min<std::size_t>(name11.size(), 11));
  e[11] = attr;
  st16(e.data() + 22, 0x7A3F);  // 15:17:62 -> some time
  st16(e.data() + 24, 0x5B95);
  st16(e.data() + 26, cluster);
  st32(e.data() + 28, size);
  return e;
}

std::vector<Entry> long_entries(std::u16string_view name, std::uint8_t checksum) {
  static constexpr int kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  const std::size_t pieces = (name.size() + 12) / 13;  // a name that fills its last piece has no terminator
  std::vector<Entry> out;
  for (std::size_t k = pieces; k >= 1; --k) {
    Entry e{};
    // With 20 units there are two pieces: 0x42 is written first, then 0x01. An empty name gives no
    // entries.
    e[0] = static_cast<std::uint8_t>(k | (k == pieces ? 0x40 : 0));
    e[11] = 0x0F;
    e[13] = checksum;
    for (std::size_t j = 0; j < 13; ++j) {
      const std::size_t at = 13 * (k - 1) + j;
      // For "abc" unit 3 is the 0 terminator and units 4 to 12 are 0xFFFF.
      const std::uint16_t unit = at < name.size() ? name[at] : at == name.size() ? 0 : 0xFFFF;
      st16(e.data() + kOffsets[j], unit);
    }
    out.push_back(e);
  }
  return out;
}

std::u16string utf16(std::string_view s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
      i += 1;
    } else if (b < 0xE0) {
      out += static_cast<char16_t>(((b & 0x1F) << 6) | (s[i + 1] & 0x3F));
      i += 2;
    } else {
      out += static_cast<char16_t>(((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
      i += 3;
    }
  }
  return out;
}

DirWriter& DirWriter::put(const Entry& e) {
  std::memcpy(buf_ + 32 * n_++, e.data(), 32);
  return *this;
}

DirWriter& DirWriter::put(const std::vector<Entry>& es) {
  for (const Entry& e : es) put(e);
  return *this;
}

DirWriter& DirWriter::named(std::string_view long_utf8, std::string_view alias11, std::uint8_t attr,
                            std::uint16_t cluster, std::uint32_t size, bool bad_checksum) {
  const Entry s = short_entry(alias11, attr, cluster, size);
  // Adding 1 wraps within the byte, so the bad checksum differs from the right one even at 0xFF.
  const auto sum = static_cast<std::uint8_t>(LFN_CRC(s.data()) + (bad_checksum ? 1 : 0));
  return put(long_entries(utf16(long_utf8), sum)).put(s);
}

}  // namespace vem::test
