#include "fat/new_names.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "fat/dir_edit.h"
#include "fat/dir_search.h"
#include "fat/lookup.h"
#include "fat/names.h"
#include "model/state.h"
#include "records/dir_entries.h"

namespace vem {
namespace {

bool stays_in_alias(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("!#$&-.@^_~", c) != nullptr;
}

// The alias after `alias`, counting the tail; false when it cannot count on (positions 2..7 all
// "Z").
bool next_alias(std::string& alias) {
  for (std::size_t p = 1; p <= 7; ++p)
    if (alias[p] == ' ') {
      alias[p] = '0';
      return true;
    }
  for (std::size_t p = 7; p >= 2; --p) {
    char& ch = alias[p];
    if (ch == 'Z') continue;  // counts on at the position to the left
    ch = ch < '0' || ch > 'Z' ? '0' : ch == '9' ? 'A' : static_cast<char>(ch + 1);
    return true;
  }
  return false;
}

std::uint32_t hash11(const char* b) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (std::size_t i = 0; i < 11; ++i) h = (h ^ static_cast<unsigned char>(b[i])) * 16777619u;
  return h;
}

}  // namespace

// A hash table of 11-byte names with open addressing, built in one pass without an allocation
// per entry: it is built afresh for every new name that collides.
class ShortForms {
 public:
  // Every entry before the end mark, as the exact 8.3 lookup compares them.
  explicit ShortForms(const DirView& dir) {
    std::uint32_t n = 0;
    while (n < dir.count() && dir.first(n) != kEndMark) ++n;
    names_.resize(n);
    std::size_t size = 16;
    while (size < 2 * std::size_t{n}) size *= 2;
    slots_.assign(size, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
      std::memcpy(names_[i].data(), dir.entry(i) + dir_entry::name, 11);
      // Held once: the long-name entries of names alike repeat their first bytes many times.
      if (std::size_t& slot = slot_of(names_[i]); slot == 0) slot = i + 1;
    }
  }
  // Whether an entry has this 12-character form ('NNNNNNNN.EEE').
  bool contains(const std::string& form) const {
    std::array<char, 11> key;
    std::memcpy(key.data(), form.data(), 8);
    std::memcpy(key.data() + 8, form.data() + 9, 3);
    return slots_[slot_at(key)] != 0;
  }

 private:
  // The slot holding this name, or the empty one where it would go.
  std::size_t slot_at(const std::array<char, 11>& key) const {
    std::size_t at = hash11(key.data()) & (slots_.size() - 1);
    while (slots_[at] != 0 && names_[slots_[at] - 1] != key) at = (at + 1) & (slots_.size() - 1);
    return at;
  }
  std::size_t& slot_of(const std::array<char, 11>& key) { return slots_[slot_at(key)]; }

  std::vector<std::array<char, 11>> names_;
  std::vector<std::size_t> slots_;  // 1 + an index of names_; 0 for an empty slot
};

void dos_stamp(const std::tm& t, std::uint32_t& time, std::uint32_t& date) {
  time = static_cast<std::uint32_t>(t.tm_hour * 2048 + t.tm_min * 32 + t.tm_sec / 2);
  date = static_cast<std::uint32_t>(((t.tm_year + 1900 - 1980) * 512 + (t.tm_mon + 1) * 32 + t.tm_mday) & 0xFFFF);
}

std::string alias_short_name(const std::string& alias) { return alias.substr(0, 8) + alias.substr(9, 3); }

NewNames::NewNames(Env env, Lookup& lookup) : env_(env), lookup_(lookup) {}

std::size_t NewNames::Poukladaj_skladniki_LFN(CText<257>& text) {
  State& st = env_.st;
  NameState& n = st.names;
  std::size_t len = text.size();
  if (len > kNewNameMax) {
    text.b[kNewNameMax] = 0;
    len = kNewNameMax;
  }
  n.Lfn_len = static_cast<std::int32_t>(len);
  n.Lfn_count = lfn_count_for(len);
  n.Lfn_parts = n.Lfn_count;
  std::fill(text.b.begin() + static_cast<long>(len) + 1, text.b.begin() + kLongMax + 1, static_cast<char>(0xFF));
  text.b[len] = 0;
  for (std::size_t k = 1; k <= n.Lfn_count; ++k) {
    std::uint8_t* slot = st.Entry_block.data() + lfn_slot_at(k);
    for (std::size_t j = 0; j < lfn_entry::chars; ++j)
      st16(slot + lfn_entry::char_at(j),
           Trans_ASCII_Kat(static_cast<std::uint8_t>(text.b[lfn_entry::chars * (k - 1) + j])));
  }
  return n.Lfn_count;
}

bool NewNames::Zamiana_nazwy_na_83(std::string& text) {
  State& st = env_.st;
  // Filter: blanks go, a..z rise, what a short name cannot hold becomes "_".
  std::string f;
  std::size_t dot = std::string::npos;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c == ' ') continue;
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
    if (!stays_in_alias(c)) c = '_';
    if (c == '.' && !f.empty()) dot = f.size();
    f += static_cast<char>(c);
  }
  if (dot == std::string::npos) {
    dot = f.size();
    f += ".   ";
  }
  std::string name = "A       ", ext = "   ";
  name.replace(0, std::min<std::size_t>(dot, 8), f, 0, std::min<std::size_t>(dot, 8));
  const std::string after = f.substr(dot + 1, 3);
  ext.replace(0, after.size(), after);
  text = name + "." + ext;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '.' && i != 8) text[i] = '_';
  st.names.Alias_first.set(text);
  if (settle(text)) return true;  // most names: the first alias is free
  // Further candidates are checked against the directory's short names gathered once, not by a
  // scan each; only the alias taken (or the last one tried) is looked up again.
  const ShortForms taken(DirView::of(st));
  bool free = false;
  while (!free && next_alias(text)) free = !taken.contains(text);
  if (!free) free = numeric_tail(text, taken);
  return settle(text);
}

bool NewNames::settle(const std::string& text) {
  State& st = env_.st;
  st.pc.Item_name = text;
  return lookup_.Szukaj_Plik_83(text) < 0;
}

bool NewNames::numeric_tail(std::string& text, const ShortForms& taken) {
  // When the counting has run out: the start of the first alias and "~N", as other FAT
  // implementations make them; a directory holds fewer entries than there are tails.
  const std::string first = env_.st.names.Alias_first.str();
  const std::size_t base = first.find_last_not_of(' ', 7) + 1;  // the start without its blanks
  text = first;
  for (std::uint32_t n = 1; n <= 999999; ++n) {
    char tail[8] = {'~'};
    const std::size_t len = static_cast<std::size_t>(std::to_chars(tail + 1, tail + sizeof tail, n).ptr - tail);
    const std::size_t keep = std::min(base, 8 - len);
    std::copy_n(first.begin(), keep, text.begin());
    std::copy_n(tail, len, text.begin() + static_cast<std::ptrdiff_t>(keep));
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(keep + len), text.begin() + 8, ' ');
    if (!taken.contains(text)) return true;
  }
  return false;
}

std::optional<std::string> NewNames::prepare(std::string_view name) {
  State& st = env_.st;
  NameState& n = st.names;
  // Five long-name pieces hold 64 characters with the terminator; a longer name is cut.
  n.New_name = std::string(name.substr(0, std::min(name.size(), kNewNameMax)));
  n.Long_buf.set(n.New_name);
  const std::size_t len = n.New_name.size();
  n.Lfn_len = static_cast<std::int32_t>(len);
  n.Lfn_count = lfn_count_for(len);
  if (len <= 12) {
    // A name that is its own upper-case 8.3 alias needs no long-name entries.
    std::string probe = n.New_name;
    if (!Zamiana_nazwy_na_83(probe)) return std::nullopt;
    std::string first = n.Alias_first.str(), cmp = n.New_name;
    Pomin_biale_znaki(first);
    Pomin_biale_znaki(cmp);
    if (first == cmp) {
      n.Lfn_count = 0;
      n.Lfn_len = 0;
    }
  }
  n.Long_buf.set(n.New_name);
  std::string alias = n.New_name;
  if (!Zamiana_nazwy_na_83(alias)) return std::nullopt;
  // The alias taken is not the name when a numeric tail was needed: the name then goes into
  // long-name entries, or it would be lost ('MUSIC2' becoming 'MUSIC20').
  if (alias != n.Alias_first.view() && len > 0) {
    n.Lfn_len = static_cast<std::int32_t>(len);
    n.Lfn_count = lfn_count_for(len);
  }
  return alias;
}

bool make_long_name_safe(std::string& name) {
  bool changed = false;
  for (char& ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr) {
      ch = '_';
      changed = true;
    }
  }
  return changed;
}

std::optional<std::array<std::uint8_t, 11>> as_short_name(std::string_view text) {
  std::string name(text.substr(0, std::min(text.size(), kCmpMax)));
  Pomin_biale_znaki(name);
  if (name.empty() || name[0] == '.') return std::nullopt;
  const std::size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) return std::nullopt;
  std::array<std::uint8_t, 11> out;
  out.fill(' ');
  std::copy(base.begin(), base.end(), out.begin());
  std::copy(ext.begin(), ext.end(), out.begin() + 8);
  for (std::uint8_t& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 32);
  return out;
}

std::int32_t NewNames::short_name_owner(std::string_view name) const {
  const auto short_name = as_short_name(name);
  return short_name ? find_short_name(DirView::of(env_.st), short_name->data()) : -1;
}

void NewNames::place_long_entries(const SlotRun& run, const std::string& alias, DirEdit& edit) {
  State& st = env_.st;
  const std::size_t count = st.names.Lfn_count;
  if (count == 0) return;
  const std::string short_name = alias_short_name(alias);
  const std::uint8_t sum = LFN_CRC(reinterpret_cast<const std::uint8_t*>(short_name.data()));
  Poukladaj_skladniki_LFN(st.names.Long_buf);
  for (std::size_t k = count; k >= 1; --k) {
    std::uint8_t* slot = st.Entry_block.data() + lfn_slot_at(k);
    slot[lfn_entry::order] = static_cast<std::uint8_t>(k | (k == count ? lfn_entry::last_flag : 0));
    slot[lfn_entry::attr] = kAttrLfn;
    slot[lfn_entry::type] = 0;
    slot[lfn_entry::checksum] = sum;
    st16(slot + lfn_entry::cluster, 0);
    const std::size_t at = static_cast<std::size_t>(run.first) + (count - k);
    std::memcpy(edit.entry(static_cast<std::uint32_t>(at)), slot, kEntry);
  }
}

}  // namespace vem
