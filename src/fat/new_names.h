#pragma once
// Names of new entries: the 8.3 alias no short entry of Dir_buf has, the decision whether a name
// needs long-name entries, the long name split into the slots of Entry_block, and those slots
// filled and copied into the directory slots found for them.

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "base/ctext.h"
#include "model/env.h"

namespace vem {

class DirEdit;
class Lookup;
class ShortForms;
struct SlotRun;

// Longest name new entries take: five long-name pieces.
constexpr std::size_t kNewNameMax = 64;

// The 11-byte short name a name stands for when it has the shape of one: up to 8 characters,
// optionally a dot and up to 3 more (trailing blanks and dots and blanks before the dot ignored,
// as names are compared; ASCII letters raised). Other systems look a name up among long and short
// names alike, so such a name is taken when a short entry has it. Nothing for other names.
std::optional<std::array<std::uint8_t, 11>> as_short_name(std::string_view name);

// Replaces, as the alias rules do, with "_" every character a long name may not hold: control
// characters, 0x7F and \ / : * ? " < > |. True when it replaced any.
bool make_long_name_safe(std::string& name);

// Dos_time and Dos_date of a local time.
void dos_stamp(const std::tm& t, std::uint32_t& time, std::uint32_t& date);

class NewNames {
 public:
  NewNames(Env env, Lookup& lookup);

  // Cuts text to 64 characters, pads it, fills the character fields of slots 1..n of
  // Entry_block; sets Lfn_len, Lfn_count, Lfn_parts. Returns n (0..5).
  // Leaves: text cut, ended by a zero and padded with 0xFF; the character fields of slots 1..n.
  std::size_t Poukladaj_skladniki_LFN(CText<257>& text);
  // Replaces text by a 12-character alias ('NNNNNNNN.EEE') that no short entry of Dir_buf has;
  // sets Alias_first, Item_name. When the counting of the last characters runs out,
  // "~N" tails follow ('NAGRAN~1' ... 'NAGR~123'). False when every alias is taken (text then
  // holds the last one tried).
  // Reads: Dir_buf, Dir_count. Leaves: Alias_first, Item_name (the last alias tried) and
  // what Szukaj_Plik_83 leaves.
  bool Zamiana_nazwy_na_83(std::string& text);

  // The names of a new entry called `name` (cut to 64 characters): New_name, Long_buf, Lfn_len
  // and Lfn_count (0 for a name that is its own upper-case 8.3 alias), and the alias, or nullopt
  // when no alias is free.
  // Reads: Dir_buf, Dir_count. Leaves: New_name, Long_buf, Lfn_len, Lfn_count and what Zamiana_nazwy_na_83 leaves.
  std::optional<std::string> prepare(std::string_view name);
  // Fills the Lfn_count long-name entries of Long_buf for `alias` and copies them into the run's
  // first slots of Dir_buf (the last piece lowest), through `edit`.
  // Reads: Lfn_count, Long_buf. Leaves: the run's first Lfn_count slots of Dir_buf, the long-name
  // slots of Entry_block, Long_buf padded, Lfn_len, Lfn_parts.
  void place_long_entries(const SlotRun& run, const std::string& alias, DirEdit& edit);
  // The entry of Dir_buf whose short name `name` stands for (as_short_name); -1 when none.
  std::int32_t short_name_owner(std::string_view name) const;
  bool is_short_name_taken(std::string_view name) const { return short_name_owner(name) >= 0; }

 private:
  // Item_name = text; true when no short entry has it.
  bool settle(const std::string& text);
  // The first alias of Alias_first's start and a "~N" tail not in `taken`, into text; false
  // when none.
  bool numeric_tail(std::string& text, const ShortForms& taken);

  Env env_;
  Lookup& lookup_;
};

// The 11 name and extension bytes of a 12-character alias.
std::string alias_short_name(const std::string& alias);

}  // namespace vem
