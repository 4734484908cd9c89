#pragma once
// The names of entries as other systems show them, in UTF-8: the whole long name, every UTF-16
// unit of its long-name entries, or the 8.3 name with the case flags of byte 12; the long-name
// units of a new name; and the one comparison of such names, without case, as FAT compares them.
// The recorder list keeps its own Windows-1250 texts (fat/dir_listing.h); these are for the
// folder and the command line.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fat/dir_view.h"

namespace vem {

// Longest long name a directory holds: 20 pieces of 13 units, less the terminating zero.
constexpr std::size_t kLongNameUnits = 255;

// UTF-16 units -> UTF-8: a surrogate pair becomes its one character; a lone surrogate becomes
// U+FFFD, so that every name read is valid UTF-8 and reads the same each time.
std::string utf8_of_units(std::u16string_view units);
// UTF-8 -> UTF-16 units (characters past U+FFFF as surrogate pairs); nothing for text that is
// not valid UTF-8.
std::optional<std::u16string> units_of_utf8(std::string_view utf8);

// The long name of short entry i: the units of the long-name entries directly in front of it,
// numbered 1, 2, ... up to the flagged last one, each with the entry's checksum, up to the
// terminating zero (or the 0xFFFF padding where a writer left the zero out). Empty when those
// entries do not make a whole name.
std::u16string long_name_units(const DirView& dir, std::uint32_t i);
// The 8.3 name of a short entry as other systems show it: the name, and "." and the extension
// when it has one, without the padding; a first byte 0x05 stands for 0xE5; the case flags of
// byte 12 lower the name (0x08) and the extension (0x10). Bytes above 0x7F are Windows-1250.
std::string short_name_shown(const std::uint8_t* entry);

// Writes `units` into the long-name entries in front of short entry i, which must hold a whole
// long name of as many units (the one a new entry was made with): its checksum and order stay.
// Returns the first of those entries, or -1 when they are not such a name (nothing written).
std::int32_t respell_long_name(std::uint8_t* dir_bytes, std::uint32_t count, std::uint32_t i,
                               std::u16string_view units);

struct EntryName {
  std::string utf8;
  bool is_long = false;
};
// The name of short entry i: its long name, else its 8.3 name.
EntryName entry_name(const DirView& dir, std::uint32_t i);

// Whether two UTF-8 names are one name to FAT: the same but for the case of ASCII and Polish
// letters.
bool same_fat_name(std::string_view a, std::string_view b);

// The first of the names that is exactly `sought`, else the first that is the same name to
// FAT (a damaged or hostile card may hold both "a" and "A"); `last` when none.
template <class It, class NameOf>
It find_fat_name(It first, It last, std::string_view sought, NameOf name_of) {
  It nocase = last;
  for (It it = first; it != last; ++it) {
    const auto& held = name_of(*it);  // a name made on the fly lives until the next one
    const std::string_view name(held);
    if (name == sought) return it;
    if (nocase == last && same_fat_name(name, sought)) nocase = it;
  }
  return nocase;
}

}  // namespace vem
