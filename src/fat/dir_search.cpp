#include "fat/dir_search.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "base/bytes.h"
#include "fat/dir_listing.h"
#include "fat/entry_names.h"
#include "records/dir_entries.h"

namespace vem {
namespace {

char upper(std::uint8_t c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); }

}  // namespace

// The cut comes first, so names that differ only behind the comparison length count as equal.
std::string comparison_copy(std::string_view name) {
  std::string s(name.substr(0, std::min(name.size(), kCmpMax)));
  CapsCase(s);
  return s;
}

bool displayed_names_match(const std::string& a, const std::string& b) {
  const std::size_t la = Len_bez_spacji(a), lb = Len_bez_spacji(b);
  // Equal lengths are settled by the bytes alone. Only unequal ones need the blanks taken out, as
  // with "README  .TXT" against "README.TXT".
  if (la == lb) return std::memcmp(a.data(), b.data(), la) == 0;
  std::string a2 = a, b2 = b;
  Pomin_biale_znaki(a2);
  Pomin_biale_znaki(b2);
  return a2 == b2;
}

bool same_shown_name(std::string_view a, std::string_view b) {
  return displayed_names_match(comparison_copy(a), comparison_copy(b));
}

DirItem item_named(std::string text, std::string name) {
  DirItem item;
  item.text = std::move(text);
  item.name = std::move(name);
  return item;
}

std::vector<DirItem> items_of_texts(const std::vector<std::string>& texts) {
  std::vector<DirItem> out;
  out.reserve(texts.size());
  for (const std::string& text : texts) out.push_back(item_named(text, list_item_name(text)));
  return out;
}

std::vector<DirItem> listed_entries(const DirView& dir, bool root) {
  const DirListing listing = list_directory(dir, root);
  std::vector<DirItem> out;
  out.reserve(listing.items.size());
  for (std::size_t k = 0; k < listing.items.size(); ++k) {
    DirItem item = item_named(listing.items[k], list_item_name(listing.items[k]));
    item.slot = static_cast<std::int32_t>(listing.entries[k]);
    item.is_long = listing.long_names[k];
    std::memcpy(item.entry.data(), dir.entry(listing.entries[k]), kEntry);
    item.utf8 = entry_name(dir, listing.entries[k]).utf8;
    out.push_back(std::move(item));
  }
  return out;
}

std::vector<DirItem> in_list_order(const DirView& dir, bool root, const std::vector<std::string>& texts) {
  std::vector<DirItem> listed = listed_entries(dir, root);
  std::unordered_map<std::string, std::deque<std::size_t>> by_text;
  for (std::size_t k = 0; k < listed.size(); ++k) by_text[listed[k].text].push_back(k);
  std::vector<DirItem> out;
  out.reserve(texts.size());
  for (const std::string& text : texts) {
    const auto it = by_text.find(text);
    if (it == by_text.end() || it->second.empty()) {
      out.push_back(item_named(text, list_item_name(text)));
      continue;
    }
    out.push_back(std::move(listed[it->second.front()]));
    it->second.pop_front();
  }
  return out;
}

NameHit find_by_name(const DirView& dir, std::string_view name) {
  NameHit hit;
  const std::string sought = comparison_copy(name);
  for (std::uint32_t i = 0; i < dir.count(); ++i) {
    hit.last = static_cast<std::int32_t>(i);
    if (dir.first(i) == kEndMark) break;
    if (dir.attr(i) == kAttrLfn) {
      hit.gather.take(dir.entry(i));
      hit.last_was_long = true;
      continue;
    }
    hit.last_was_long = false;
    ComposedName c = hit.gather.compose(dir.entry(i));
    hit.compared = true;
    hit.name = std::move(c.name);
    hit.is_long = c.is_long;
    if (displayed_names_match(sought, comparison_copy(hit.name))) {
      take_entry(hit, dir, static_cast<std::int32_t>(i));
      break;
    }
  }
  return hit;
}

NameHit hit_of(const DirItem& item) {
  NameHit hit;
  hit.index = hit.last = item.slot;
  hit.compared = item.slot >= 0;
  hit.name = item.name;
  hit.is_long = item.is_long;
  const std::uint8_t* e = item.entry.data();
  hit.first_byte = e[dir_entry::name];
  hit.attr = e[dir_entry::attr];
  hit.cluster = ld16(e + dir_entry::cluster);
  hit.size = ld32(e + dir_entry::size);
  return hit;
}

void take_entry(NameHit& hit, const DirView& dir, std::int32_t index) {
  hit.index = index;
  if (index < 0) return;
  const std::uint8_t* e = dir.entry(static_cast<std::size_t>(index));
  hit.first_byte = e[dir_entry::name];
  hit.attr = e[dir_entry::attr];
  hit.cluster = ld16(e + dir_entry::cluster);
  hit.size = ld32(e + dir_entry::size);
}

ShortHit find_short(const DirView& dir, std::string_view form) {
  ShortHit hit;
  for (std::uint32_t i = 0; i < dir.count(); ++i) {
    hit.last = static_cast<std::int32_t>(i);
    if (dir.first(i) == kEndMark) break;
    hit.compared = static_cast<std::int32_t>(i);
    const std::string e = short_form(dir.entry(i));
    // A prefix test: text behind the 8.3 form is ignored, but a shorter text never matches. Case
    // counts here, unlike in find_short_name.
    if (form.size() >= e.size() && form.substr(0, e.size()) == e) {
      hit.index = static_cast<std::int32_t>(i);
      break;
    }
  }
  return hit;
}

std::int32_t find_short_name(const DirView& dir, const std::uint8_t* short_name) {
  for (std::uint32_t i = 0; i < dir.count() && dir.first(i) != kEndMark; ++i) {
    const std::uint8_t a = dir.attr(i);
    // Skipped before the comparison, because a volume label could hold the same 11 bytes as a
    // file.
    if (dir.first(i) == kDeleted || a == kAttrLfn || (a & kAttrLabel)) continue;
    const std::uint8_t* e = dir.entry(i);
    bool same = true;
    for (std::size_t k = 0; k < dir_entry::short_len && same; ++k) same = upper(e[k]) == upper(short_name[k]);
    if (same) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t first_free(const DirView& dir, std::uint32_t start) {
  for (std::uint32_t i = start; i < dir.count(); ++i)
    if (dir.free(i)) return static_cast<std::int32_t>(i);
  return -1;
}

std::uint32_t used_entries(const DirView& dir) {
  std::uint32_t used = 0;
  // Goes on behind an end mark, so entries there count as well; the first-byte test leaves out
  // both "." and "..".
  for (std::uint32_t i = 0; i < dir.count(); ++i)
    if (!dir.free(i) && dir.first(i) != kDot) ++used;
  return used;
}

// With slots 2, 5, 6 and 7 free and n = 2, three are needed: 5 does not follow 2, so the run
// restarts at 5 and ends with first = 5, short_slot = 7.
SlotRun slot_run(const DirView& dir, int n) {
  SlotRun run;
  const auto need = static_cast<std::uint32_t>(std::max(n, 0)) + 1;
  std::int32_t p = first_free(dir, 0);
  while (p >= 0) {
    // Take free slots while each one follows the previous directly.
    std::uint32_t have = 1;
    std::int32_t q = p;
    while (have < need) {
      q = first_free(dir, static_cast<std::uint32_t>(q) + 1);
      if (q != p + static_cast<std::int32_t>(have)) break;
      ++have;
    }
    if (have == need) {
      run.ok = true;
      run.first = p;
      run.short_slot = p + static_cast<std::int32_t>(need) - 1;
      return run;
    }
    // No start between p and q can work, as the slot that ended the run is in use.
    p = q;  // the slot that broke the run starts the next attempt (-1: none left)
  }
  return run;
}

}  // namespace vem
