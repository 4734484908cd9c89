/*
 * Turns directory entries into UTF-8 names and back, working on the bytes handed in and keeping no
 * state. A long name is gathered as UTF-16 units from the slots before its short entry and then
 * converted; when that yields nothing, the 8.3 field is decoded instead. Respelling overwrites
 * such a gathered name in place, so it first runs the same gathering as its check. Name comparison
 * works on decoded characters, not bytes.
 */
#include "fat/entry_names.h"

#include <algorithm>

#include "base/bytes.h"
#include "base/cp1250.h"
#include "fat/names.h"
#include "records/dir_entries.h"

namespace vem {
namespace {

constexpr std::size_t kMostPieces = 20;

bool high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The bytes of a blank-padded field, less the padding, as UTF-8; lowered when `lower`.
std::string field_shown(const std::uint8_t* bytes, std::size_t len, bool lower) {
  while (len > 0 && bytes[len - 1] == ' ') --len;
  const std::string utf8 = to_utf8(std::string_view(reinterpret_cast<const char*>(bytes), len));
  if (!lower) return utf8;
  std::string out;
  // Lowering follows the conversion because lower_letter takes whole characters, and a Polish
  // letter is several bytes in UTF-8.
  for (std::size_t i = 0; i < utf8.size();) append_utf8(out, lower_letter(next_utf8(utf8, i)));
  return out;
}

}  // namespace

std::string utf8_of_units(std::u16string_view units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (high_surrogate(c) && i + 1 < units.size() && low_surrogate(units[i + 1])) {
      // Units D83D DE00 give 0x10000 + 0xF400 + 0x200 = U+1F600; the ++i consumes the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (high_surrogate(c) || low_surrogate(c)) {
      c = kReplacement;
    }
    append_utf8(out, c);
  }
  return out;
}

std::optional<std::u16string> units_of_utf8(std::string_view utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t c = next_utf8(utf8, i);
    if (c == kNotUtf8) return std::nullopt;
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::u16string long_name_units(const DirView& dir, std::uint32_t i) {
  if (i >= dir.count()) return {};
  const std::uint8_t sum = LFN_CRC(dir.entry(i));
  std::u16string units;
  // Pieces lie backwards, piece 1 at slot i - 1; piece <= i keeps the index from passing below
  // slot 0.
  for (std::uint32_t piece = 1; piece <= kMostPieces && piece <= i; ++piece) {
    const std::uint8_t* e = dir.entry(i - piece);
    const std::uint8_t order = e[lfn_entry::order];
    // The checksum ties a piece to this short entry; one mismatch drops the whole name, never
    // returning part of it.
    if (e[dir_entry::attr] != kAttrLfn || order == kDeleted || (order & 0x3F) != piece ||
        e[lfn_entry::checksum] != sum)
      return {};
    for (std::size_t j = 0; j < lfn_entry::chars; ++j) units += static_cast<char16_t>(ld16(e + lfn_entry::char_at(j)));
    if (order & lfn_entry::last_flag) {
      // A name that fills its last piece has neither mark, and then nothing is trimmed.
      const auto end = std::find_if(units.begin(), units.end(), [](char16_t u) { return u == 0 || u == 0xFFFF; });
      units.erase(end, units.end());
      return units;
    }
  }
  return {};
}

std::int32_t respell_long_name(std::uint8_t* dir_bytes, std::uint32_t count, std::uint32_t i,
                               std::u16string_view units) {
  // Empty units are refused first, since a failed gathering also has size 0 and would pass as
  // equal.
  if (units.empty() || long_name_units(DirView(dir_bytes, count), i).size() != units.size()) return -1;
  const std::size_t pieces = lfn_count_for(units.size());
  for (std::size_t piece = 1; piece <= pieces; ++piece) {
    std::uint8_t* e = dir_bytes + std::size_t{i - piece} * kEntry;
    for (std::size_t j = 0; j < lfn_entry::chars; ++j) {
      const std::size_t at = lfn_entry::chars * (piece - 1) + j;
      // The zero after the name, then padding, as new names are written.
      const char16_t unit = at < units.size() ? units[at] : at == units.size() ? u'\0' : u'\xFFFF';
      st16(e + lfn_entry::char_at(j), unit);
    }
  }
  return static_cast<std::int32_t>(i - pieces);
}

std::string short_name_shown(const std::uint8_t* entry) {
  std::uint8_t base[dir_entry::name_len];
  std::copy_n(entry + dir_entry::name, dir_entry::name_len, base);
  // Changed in the copy only: in the directory itself this byte would mark the entry deleted.
  if (base[0] == kStandsForE5) base[0] = kDeleted;
  const std::uint8_t flags = entry[dir_entry::case_flags];
  std::string out = field_shown(base, dir_entry::name_len, flags & dir_entry::lower_base);
  const std::string ext = field_shown(entry + dir_entry::ext, dir_entry::ext_len, flags & dir_entry::lower_ext);
  if (!ext.empty()) out += "." + ext;
  return out;
}

EntryName entry_name(const DirView& dir, std::uint32_t i) {
  const std::u16string units = long_name_units(dir, i);
  if (!units.empty()) return {utf8_of_units(units), true};
  // Unlike the long-name path, this reads slot i unchecked, so i must be below dir.count().
  return {short_name_shown(dir.entry(i)), false};
}

bool same_fat_name(std::string_view a, std::string_view b) {
  if (a == b) return true;
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t ca = next_utf8(a, i), cb = next_utf8(b, j);
    // Bytes that are no UTF-8 match only themselves, which the test above has seen.
    if (ca == kNotUtf8 || cb == kNotUtf8 || upper_letter(ca) != upper_letter(cb)) return false;
  }
  // Both must be used up: "AB" against "abc" leaves the loop with one letter over and is no match.
  return i == a.size() && j == b.size();
}

}  // namespace vem
