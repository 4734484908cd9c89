#pragma once
// Names of new entries: the 8.3 alias no short entry of Dir_buf has, the decision whether a name
// needs long-name entries, the long name split into the slots of Entry_block, and those slots
// filled and copied into the directory slots found for them.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "base/ctext.h"
#include "model/env.h"

namespace vem {

class Lookup;
struct SlotRun;

// Longest name new entries take: five long-name pieces.
constexpr std::size_t kNewNameMax = 64;

// Dos_time and Dos_date of a local time.
void dos_stamp(const std::tm& t, std::uint32_t& time, std::uint32_t& date);

class NewNames {
 public:
  NewNames(Env env, Lookup& lookup);

  // Cuts text to 64 characters, pads it, fills the character fields of slots 1..n of
  // Entry_block; sets Lfn_len, Lfn_count, Lfn_parts. Returns n (0..5).
  std::size_t Poukladaj_skladniki_LFN(CText<257>& text);
  // Replaces text by a 12-character alias ('NNNNNNNN.EEE') that no short entry of Dir_buf has;
  // sets Alias_first, Exist_idx, Item_name. When the counting of the last characters runs out,
  // "~N" tails follow ('NAGRAN~1' ... 'NAGR~123'). False when every alias is taken (text then
  // holds the last one tried).
  bool Zamiana_nazwy_na_83(std::string& text);

  // The names of a new entry called `name` (cut to 64 characters): New_name, Long_buf, Lfn_len
  // and Lfn_count (0 for a name that is its own upper-case 8.3 alias), and the alias, or nullopt
  // when no alias is free.
  std::optional<std::string> prepare(std::string_view name);
  // Fills the Lfn_count long-name entries of Long_buf for `alias` and copies them into the run's
  // first slots of Dir_buf (the last piece lowest).
  void place_long_entries(const SlotRun& run, const std::string& alias);

 private:
  // The first free alias of Alias_first's start and a "~N" tail into text; false when none.
  bool numeric_tail(std::string& text);

  Env env_;
  Lookup& lookup_;
};

// The 11 name and extension bytes of a 12-character alias.
std::string alias_short_name(const std::string& alias);

}  // namespace vem
