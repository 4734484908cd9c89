#pragma once
// The lookups of a directory as pure functions: they take a directory view and a name and return
// what they found and where they stopped, touching no shared state. The named operations of
// fat/lookup.h publish these results into the shared state.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fat/dir_view.h"
#include "fat/names.h"

namespace vem {

// Where a new name's entries go: `first` takes the highest long-name piece, `short_slot` the
// short entry (first + n for n long-name entries).
struct SlotRun {
  bool ok = false;
  std::int32_t first = -1;
  std::int32_t short_slot = -1;
};

// What a search by the shown name found, and how the pass stood when it stopped.
struct NameHit {
  std::int32_t index = -1;     // the matching entry; -1 when none
  std::int32_t last = -1;      // the last entry examined (the end mark included); -1 when none
  bool compared = false;       // a short entry was compared: `name` and `is_long` are its
  bool last_was_long = false;  // the last entry examined before an end mark was a long-name entry
  std::string name;            // composed name of the last short entry compared
  bool is_long = false;        // that name is a gathered long name
  LfnGather gather;            // the long-name pieces met since the last short entry
  // The matching entry's first byte, attribute, first cluster and size (0 when none).
  std::uint8_t first_byte = 0;
  std::uint8_t attr = 0;
  std::uint16_t cluster = 0;
  std::uint32_t size = 0;

  bool found() const { return index >= 0; }
  bool directory() const { return found() && attr == kAttrDir; }
};
// The hit's facts of entry `index` of `dir` (index -1: none).
void take_entry(NameHit& hit, const DirView& dir, std::int32_t index);

// An entry as the listing of its directory met it: the recorder list's text, the slot of its
// short entry, that entry's bytes and the name composed for it. An operation given such an item
// acts on that entry, never on the first one whose name compares equal; an item without a slot
// (slot -1, the window's) is found again by its text.
struct DirItem {
  std::string text;
  std::int32_t slot = -1;
  std::array<std::uint8_t, kEntry> entry{};
  std::string name;  // the long name, or the 12-character 8.3 form; without a slot, the name sought
  bool is_long = false;
  std::string utf8;  // the name as other systems show it: the long name in full, or the 8.3 name

  bool directory() const { return entry[dir_entry::attr] == kAttrDir; }
};

// The hit an item stands for: its slot, name and entry (index -1 for an item without a slot).
NameHit hit_of(const DirItem& item);
// An item without a slot, found again by `name` (the window's way).
DirItem item_named(std::string text, std::string name);
// Items of these list texts, to be found again by their text.
std::vector<DirItem> items_of_texts(const std::vector<std::string>& texts);
// The listed entries of `dir` as items, in directory order (the listing's rules: `root` passes
// over end marks).
std::vector<DirItem> listed_entries(const DirView& dir, bool root);
// The same items in the order of the list's texts (the list sorts them): each text takes the
// next entry listed under it; a text the listing does not give stays an item without a slot.
std::vector<DirItem> in_list_order(const DirView& dir, bool root, const std::vector<std::string>& texts);

// The first entry before the end mark whose composed name matches `sought` as the recorder list
// compares names (ASCII case, trailing blanks and dots, blanks before the extension dot ignored;
// both compared by their first 67 characters).
NameHit find_by_name(const DirView& dir, std::string_view sought);
// Whether two names match as find_by_name compares them.
bool same_shown_name(std::string_view a, std::string_view b);
// The upper-cased copy of a name, cut to the comparison length, that the comparison takes.
std::string comparison_copy(std::string_view name);
// The comparison itself, on two such copies: trailing blanks and dots, and the blanks before the
// extension dot, do not count.
bool displayed_names_match(const std::string& a, const std::string& b);

struct ShortHit {
  std::int32_t index = -1;     // the entry whose 8.3 form is the first 12 characters of the form
  std::int32_t last = -1;      // the last entry examined (the end mark included)
  std::int32_t compared = -1;  // the last entry compared (before the end mark)
};
ShortHit find_short(const DirView& dir, std::string_view form);
// The first short entry before the end mark with this 11-byte name, compared as FAT readers
// compare short names (ASCII case ignored); -1 when none. Long-name, deleted and volume-label
// entries hold no names of files.
std::int32_t find_short_name(const DirView& dir, const std::uint8_t* short_name);

// First free slot at or after `start`; -1 when none.
std::int32_t first_free(const DirView& dir, std::uint32_t start);
// Entries that are neither free nor dot entries (long-name entries and labels count).
std::uint32_t used_entries(const DirView& dir);
// The lowest run of n + 1 consecutive free slots.
SlotRun slot_run(const DirView& dir, int n);

}  // namespace vem
