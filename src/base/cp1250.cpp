#include "base/cp1250.h"

#include <array>
#include <cstdint>

namespace vem {
namespace {

// Unicode code points of the bytes 0x80..0xFF; 0 where the code page leaves a byte undefined.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0,      0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0,      0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

int encode(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  // Zero was answered above, so the table's 0 entries can never match. U+FFFD is not in the table
  // either, so malformed input ends as -1.
  for (int k = 0; k < 128; ++k)
    if (kHigh[static_cast<std::size_t>(k)] == c) return 0x80 + k;
  return -1;
}

// The Polish letters in both cases, with the Latin letter each sorts behind.
struct PolishPair {
  std::uint8_t lower, upper, base;
};
constexpr PolishPair kPolish[] = {{0xB9, 0xA5, 'A'}, {0xE6, 0xC6, 'C'}, {0xEA, 0xCA, 'E'},
                                  {0xB3, 0xA3, 'L'}, {0xF1, 0xD1, 'N'}, {0xF3, 0xD3, 'O'},
                                  {0x9C, 0x8C, 'S'}, {0x9F, 0x8F, 'Z'}, {0xBF, 0xAF, 'Z'}};

// Folding and order key of one byte for list sorting.
constexpr unsigned sort_key_of(std::uint8_t b) {
  if (b >= 'a' && b <= 'z') b = static_cast<std::uint8_t>(b - 32);
  for (const PolishPair& p : kPolish)
    if (b == p.lower || b == p.upper) return (p.base << 8) + 1u + (p.upper == 0xAF ? 1u : 0u);
  return static_cast<unsigned>(b) << 8;
}

// The keys of all 256 bytes, worked out once: lists compare names byte by byte many times over.
constexpr auto kSortKeys = [] {
  std::array<std::uint16_t, 256> keys{};
  for (unsigned b = 0; b < 256; ++b) keys[b] = static_cast<std::uint16_t>(sort_key_of(static_cast<std::uint8_t>(b)));
  return keys;
}();

unsigned sort_key(std::uint8_t b) { return kSortKeys[b]; }

char32_t code_point_of(std::uint8_t b) { return b < 0x80 ? b : kHigh[b - 0x80]; }

// The other case of an ASCII or Polish letter, toward `upper`; any other character as it is.
char32_t letter_case(char32_t c, bool upper) {
  if (c < 0x80) {
    if (upper && c >= 'a' && c <= 'z') return c - 32;
    if (!upper && c >= 'A' && c <= 'Z') return c + 32;
    return c;
  }
  const int b = encode(c);
  for (const PolishPair& p : kPolish)
    if (b == (upper ? p.lower : p.upper)) return code_point_of(upper ? p.upper : p.lower);
  return c;
}

}  // namespace

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t next_utf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<std::uint8_t>(s[i++]);
  if (b0 < 0x80) return b0;
  const int extra = b0 >= 0xF8 ? -1 : b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC2 ? 1 : -1;
  if (extra < 0) return kNotUtf8;
  char32_t c = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (static_cast<std::uint8_t>(s[i]) & 0xC0) != 0x80) return kNotUtf8;
    c = (c << 6) | (static_cast<std::uint8_t>(s[i++]) & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode's end are no characters.
  constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (c < kLeast[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return kNotUtf8;
  return c;
}

char32_t upper_letter(char32_t c) { return letter_case(c, true); }
char32_t lower_letter(char32_t c) { return letter_case(c, false); }

std::string to_utf8(std::string_view cp1250) {
  std::string out;
  out.reserve(cp1250.size());
  for (char ch : cp1250) {
    const char32_t c = code_point_of(static_cast<std::uint8_t>(ch));
    append_utf8(out, c ? c : kReplacement);
  }
  return out;
}

std::string from_utf8(std::string_view utf8, bool* lossy) {
  std::string out;
  out.reserve(utf8.size());
  if (lossy) *lossy = false;
  for (std::size_t i = 0; i < utf8.size();) {
    const int b = encode(next_utf8(utf8, i));
    if (b < 0 && lossy) *lossy = true;
    // Each malformed sequence or character outside the code page becomes one underscore, whether
    // or not the caller asked for lossy.
    out += static_cast<char>(b < 0 ? '_' : b);
  }
  return out;
}

int compare_text_nocase(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned ka = sort_key(static_cast<std::uint8_t>(a[i]));
    const unsigned kb = sort_key(static_cast<std::uint8_t>(b[i]));
    if (ka != kb) return ka < kb ? -1 : 1;
  }
  // With equal keys so far, the shorter string comes first. A result of 0 means equal apart from
  // case, not identical bytes.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace vem
