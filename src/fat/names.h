#pragma once
// Names on a FAT16 volume: the long-name checksum, the translation between the UTF-16 of
// long-name entries and the program's Windows-1250 bytes, gathering a long name from the entries
// of a directory pass, the composed name of a short entry, and the text helpers of name
// comparison.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/env.h"
#include "records/dir_entries.h"

namespace vem {

// Longest text the name comparisons take (the working copies hold 68 bytes).
constexpr std::size_t kCmpMax = 67;
// Longest long name a set of five pieces gathers.
constexpr std::size_t kLongMax = 65;

// Checksum of the 11 name and extension bytes of a short entry.
std::uint8_t LFN_CRC(const std::uint8_t* short_name);
// UTF-16 code unit -> byte: the Polish letters by the table, anything else its low byte.
std::uint8_t Trans_Kat_ASCII(unsigned unit);
// Byte (low 8 bits) -> UTF-16 code unit: the Polish letters by the table, 0xFF -> 0xFFFF.
std::uint16_t Trans_ASCII_Kat(unsigned byte);
// a..z -> A..Z in place; nothing else changes.
void CapsCase(std::string& text);
// Length without trailing blanks and dots (position 0, and a "." at position 1, stay). Texts
// longer than kCmpMax are measured as their first kCmpMax characters.
std::size_t Len_bez_spacji(std::string_view text);
// Removes trailing blanks and dots and the blanks in front of the extension dot, in place;
// returns the new length.
std::size_t Pomin_biale_znaki(std::string& text);

// The 12-character 8.3 form of a short entry: 8 name bytes, ".", 3 extension bytes.
std::string short_form(const std::uint8_t* entry);
// Long-name entries a name of len characters takes (its terminating zero included).
std::uint8_t lfn_count_for(std::size_t len);

// The name a directory pass gives a short entry.
struct ComposedName {
  std::string name;
  bool is_long = false;
};

// The piece a long-name entry's order byte stands for: 1..5 (the last one flagged, 0x41..0x45),
// or 0 for anything else (0x05, 0x46 and above, a deleted 0xE5).
struct Piece {
  std::size_t number = 0;
  bool last = false;
};
Piece piece_of(std::uint8_t order);

// The long-name pieces a pass has met: for each piece 1..5 the entry last met for it (kept for
// the whole pass, as the slots of Entry_block keep theirs), and since the last short entry the
// pieces met, the count the flagged last piece gave and the long-name entries met.
struct LfnGather {
  std::array<const std::uint8_t*, kMaxLfnPieces> pieces{};  // piece k at k - 1
  std::int32_t seen = 0;
  std::int32_t parts = 0;
  std::uint8_t filled = 0;  // bits 0..4: pieces 1..5

  // A long-name entry met in the pass.
  void take(const std::uint8_t* entry);
  // The name of a short entry: its long name when the pieces met since the previous short entry
  // hold every piece 1..parts, each with this entry's checksum; otherwise its 8.3 form. Starts
  // the next gathering.
  ComposedName compose(const std::uint8_t* short_entry);
  void restart() { seen = parts = filled = 0; }
};

// The long name held by pieces 1..parts, up to its terminating zero.
std::string long_name_of(const std::array<const std::uint8_t*, kMaxLfnPieces>& pieces, std::int32_t parts);

class Names {
 public:
  explicit Names(Env env);

  // Copies long-name entry `index` of Dir_buf into its slot of Entry_block by the order byte
  // held in Ent_first; the flagged last piece sets Lfn_parts. Counts it in Lfn_seen.
  // Reads: Dir_buf entry `index`, Ent_first. Leaves: that slot of Entry_block, Lfn_filled,
  // Lfn_parts (on the last piece), Lfn_seen one more.
  void Pobiez_skladniki_LFN(std::size_t index);
  // The long name in slots 1..Lfn_parts, up to its terminating zero.
  // Reads: Lfn_parts, the long-name slots of Entry_block. Leaves nothing.
  std::string Poskladaj_skladniki_LFN() const;

  // The name of the short entry in Dir_entry: its long name when the long-name entries met
  // since the last short entry hold every piece 1..Lfn_parts, each with this entry's checksum;
  // otherwise its 8.3 form. Starts the next gathering.
  using Composed = ComposedName;
  // Reads: Dir_entry and the long-name slots of Entry_block, Lfn_seen, Lfn_parts, Lfn_filled.
  // Leaves: Lfn_seen, Lfn_parts, Lfn_filled at 0.
  Composed compose();
  // The gathering of a pure pass over Dir_buf, as this pass would have left it.
  // Leaves: in the long-name slots of Entry_block the entry the gathering holds for each piece
  // (the others as they were), Lfn_seen, Lfn_parts, Lfn_filled.
  void publish(const LfnGather& gathered);
  // Forgets the pieces gathered so far (start of a pass, after a short entry).
  // Leaves: Lfn_seen, Lfn_parts, Lfn_filled at 0.
  void restart();

 private:
  LfnGather gather() const;  // the slots of Entry_block and the name state as a gathering

  Env env_;
};

}  // namespace vem
