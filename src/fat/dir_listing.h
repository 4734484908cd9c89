#pragma once
// The recorder list's items for a directory as a pure function of its view: long name or 8.3
// form, " / ", a three-character size or "<D>". The named reads of fat/directory.h publish the
// items into ListBox1 and the pass's end into the shared state.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fat/dir_view.h"
#include "fat/names.h"

namespace vem {

// The three-character size column of a file of `size` bytes.
std::string Rozmiar_xky(std::uint32_t size);
// The name of a recorder list item: its text less the last six characters (" / " and the
// column); a text of six characters or fewer whole.
std::string list_item_name(const std::string& text);
// Whether a list item stands for a directory (its size column is "<D>").
bool lists_a_directory(std::string_view item);

struct DirListing {
  std::vector<std::string> items;  // in directory order; the list sorts them itself
  std::vector<std::uint32_t> entries;  // the short entry of each item
  std::vector<bool> long_names;        // each item's name is a gathered long name
  std::int32_t last = -1;          // the last entry examined; -1 when none
  LfnGather gather;                // the long-name pieces as the pass left them
  std::vector<std::string> notes;  // what the items do not show (long names listed by their 8.3 form)
};

// Whether the entries in front of short entry `i` are the pieces of a long name longer than the
// five pieces (64 characters) the program keeps: such a file is shown and copied under its 8.3
// form, and says so.
bool long_name_cut_off(const DirView& dir, std::uint32_t i);
// The note of such an entry, shown as `shown` ("listed" in the list, "copied" by ">").
std::string long_name_cut_off_note(const std::string& shown, const char* how);

// The listing pass over the entries of `dir`. The root rule (root) passes over end marks; the
// subdirectory rule stops at the first one and leaves out the "." entry. Deleted entries (0xE5)
// are never listed; every other first byte is a name's (0x05 one whose first byte is 0xE5, 0x7F
// and bytes above it those of the code page a system wrote its aliases in).
DirListing list_directory(const DirView& dir, bool root);

}  // namespace vem
