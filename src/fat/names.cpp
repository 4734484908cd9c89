/*
 * Turns the long-name pieces and short entries of a directory pass into names, and holds the text
 * rules for comparing them. A pass hands over each long-name entry, then calls compose at the
 * short entry, which takes the long name only if the set is complete and its checksums fit, and
 * starts the next set. LfnGather does this over pointers to entries. Names does it over the copies
 * in Entry_block and the counters in the shared state, borrowing LfnGather's compose so that both
 * follow one rule.
 */
#include "fat/names.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/bytes.h"
#include "model/state.h"
#include "records/dir_entries.h"

namespace vem {
namespace {

// The 18 Polish letters: UTF-16 code units and their Windows-1250 bytes, position by position.
constexpr std::array<std::uint16_t, 18> kPolishUnits = {0x0104, 0x0105, 0x0106, 0x0107, 0x0118, 0x0119,
                                                        0x0141, 0x0142, 0x0143, 0x0144, 0x015A, 0x015B,
                                                        0x0179, 0x017A, 0x017B, 0x017C, 0x00D3, 0x00F3};
constexpr std::array<std::uint8_t, 18> kPolishBytes = {0xA5, 0xB9, 0xC6, 0xE6, 0xCA, 0xEA, 0xA3, 0xB3, 0xD1,
                                                       0xF1, 0x8C, 0x9C, 0x8F, 0x9F, 0xAF, 0xBF, 0xD3, 0xF3};

bool blank_or_dot(char c) { return c == ' ' || c == '.'; }

}  // namespace

// Each step rotates the sum right by one bit and adds the next byte modulo 256: a sum of 0x01
// becomes 0x80, and adding 0x41 gives 0xC1. All 11 bytes count, padding blanks included.
std::uint8_t LFN_CRC(const std::uint8_t* short_name) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < dir_entry::short_len; ++i)
    sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + short_name[i]);
  return sum;
}

// The fallback loses the high byte: 0x0105 is in the table and gives 0xB9, but 0x4E2D gives 0x2D.
std::uint8_t Trans_Kat_ASCII(unsigned unit) {
  for (std::size_t i = 0; i < kPolishUnits.size(); ++i)
    if (kPolishUnits[i] == unit) return kPolishBytes[i];
  return static_cast<std::uint8_t>(unit);
}

std::uint16_t Trans_ASCII_Kat(unsigned byte) {
  // Drops the sign bits of a widened char, so 0xFFFFFFB9 is still found in the table as 0xB9.
  byte &= 0xFF;
  for (std::size_t i = 0; i < kPolishBytes.size(); ++i)
    if (kPolishBytes[i] == byte) return kPolishUnits[i];
  return byte == 0xFF ? 0xFFFF : static_cast<std::uint16_t>(byte);
}

void CapsCase(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
}

// An empty text gives 0 and one of blanks alone gives 1. "A. " gives 2, because the dot at
// position 1 stops the count.
std::size_t Len_bez_spacji(std::string_view text) {
  text = text.substr(0, std::min(text.size(), kCmpMax));
  std::size_t n = text.size();
  while (n > 1 && blank_or_dot(text[n - 1]) && !(text[n - 1] == '.' && n - 1 == 1)) --n;
  return n;
}

// Walks from the end down to position 1. "README  .TXT" becomes "README.TXT", and "DATA    .   "
// loses its dot too and becomes "DATA".
std::size_t Pomin_biale_znaki(std::string& text) {
  bool other = false;  // a character other than blank and "." has been met
  for (std::size_t i = text.size(); i-- > 1;) {
    const char c = text[i];
    if (!other) {
      if (!blank_or_dot(c)) {
        other = true;
      } else if (c == '.' && i == 1) {
        break;  // a "." at position 1 stays and ends the cutting
      } else {
        text.erase(i);  // everything behind i has been cut already
      }
      continue;
    }
    if (c != '.') continue;  // blanks inside the name part stay
    if (i >= 2) {
      // The extension dot: the blanks directly in front of it go (position 0 never does).
      std::size_t j = i;
      while (j >= 2 && text[j - 1] == ' ') --j;
      text.erase(j, i - j);
    }
    // Only the last dot counts as the extension dot: "A .B .C" becomes "A .B.C", keeping its first
    // blank.
    break;
  }
  return text.size();
}

std::string short_form(const std::uint8_t* entry) {
  std::string s(reinterpret_cast<const char*>(entry + dir_entry::name), dir_entry::name_len);
  s += '.';
  s.append(reinterpret_cast<const char*>(entry + dir_entry::ext), dir_entry::ext_len);
  return s;
}

// Rounds up with one place added for the zero: 12 characters take one entry, 13 take two.
std::uint8_t lfn_count_for(std::size_t len) {
  return len == 0 ? 0 : static_cast<std::uint8_t>((len + 1 + lfn_entry::chars - 1) / lfn_entry::chars);
}

// Piece 5 is accepted only with the last flag, as five is the most a set holds; 0x43 gives piece
// 3, flagged last.
Piece piece_of(std::uint8_t order) {
  if (order >= 0x41 && order <= 0x45) return {order - 0x40u, true};
  if (order >= 0x01 && order <= 0x04) return {order, false};
  return {};
}

void LfnGather::take(const std::uint8_t* entry) {
  const Piece p = piece_of(entry[lfn_entry::order]);
  if (p.number != 0) {
    // Only the pointer is kept, so the entry's bytes must stay in place until compose has run. A
    // repeated number replaces the earlier piece.
    pieces[p.number - 1] = entry;
    filled = static_cast<std::uint8_t>(filled | (1u << (p.number - 1)));
    if (p.last) parts = static_cast<std::int32_t>(p.number);
  }
  ++seen;
}

std::string long_name_of(const std::array<const std::uint8_t*, kMaxLfnPieces>& pieces, std::int32_t parts) {
  // The zero-filled array has one byte beyond five full pieces, so strlen stops even at 65
  // characters. A missing piece also ends the name there.
  std::array<char, kLongMax + 1> out{};
  const auto n = static_cast<std::size_t>(std::clamp(parts, 0, static_cast<int>(kMaxLfnPieces)));
  for (std::size_t k = 1; k <= n; ++k) {
    const std::uint8_t* slot = pieces[k - 1];
    if (slot == nullptr) break;
    for (std::size_t j = 0; j < lfn_entry::chars; ++j)
      out[lfn_entry::chars * (k - 1) + j] = static_cast<char>(Trans_Kat_ASCII(ld16(slot + lfn_entry::char_at(j))));
  }
  return std::string(out.data(), std::strlen(out.data()));
}

ComposedName LfnGather::compose(const std::uint8_t* entry) {
  ComposedName c;
  if (seen != 0 && parts >= 1) {
    const std::uint8_t sum = LFN_CRC(entry);
    bool whole = true;
    // The filled bit is tested before the pointer is used, since a piece not met may be null or
    // left from an earlier name. With parts 3, filled must have bits 0 to 2 set; 0b101 gives the
    // 8.3 form.
    for (int k = 1; k <= parts; ++k)
      whole =
          whole && (filled & (1u << (k - 1))) && pieces[static_cast<std::size_t>(k - 1)][lfn_entry::checksum] == sum;
    if (whole) c.name = long_name_of(pieces, parts);
    // A whole set whose first character is zero yields an empty name and also falls back to the
    // 8.3 form.
    c.is_long = !c.name.empty();
  }
  if (!c.is_long) c.name = short_form(entry);
  restart();
  return c;
}

Names::Names(Env env) : env_(env) {}

void Names::restart() {
  NameState& n = env_.st.names;
  n.Lfn_seen = 0;
  n.Lfn_parts = 0;
  n.Lfn_filled = 0;
}

LfnGather Names::gather() const {
  const State& st = env_.st;
  LfnGather g;
  // All five pointers are set whether or not a slot is current; only the filled bits tell which
  // pieces belong to this set.
  for (std::size_t k = 1; k <= kMaxLfnPieces; ++k) g.pieces[k - 1] = st.Entry_block.data() + lfn_slot_at(k);
  g.seen = st.names.Lfn_seen;
  g.parts = st.names.Lfn_parts;
  g.filled = st.names.Lfn_filled;
  return g;
}

void Names::publish(const LfnGather& gathered) {
  State& st = env_.st;
  for (std::size_t k = 1; k <= kMaxLfnPieces; ++k)
    if (const std::uint8_t* piece = gathered.pieces[k - 1])
      std::memcpy(st.Entry_block.data() + lfn_slot_at(k), piece, kEntry);
  st.names.Lfn_seen = gathered.seen;
  st.names.Lfn_parts = gathered.parts;
  st.names.Lfn_filled = gathered.filled;
}

// Entry `index` must have been examined just before, because the order byte comes from Ent_first
// while the bytes come from Dir_buf.
void Names::Pobiez_skladniki_LFN(std::size_t index) {
  State& st = env_.st;
  NameState& n = st.names;
  // The order byte as Ent_first holds it; sign widening leaves 0x01..0x45 as they are.
  const Piece p = st.dir.Ent_first <= 0xFF ? piece_of(static_cast<std::uint8_t>(st.dir.Ent_first)) : Piece{};
  if (p.number != 0) {
    std::memcpy(st.Entry_block.data() + lfn_slot_at(p.number), st.Dir_buf.data() + index * kEntry, kEntry);
    n.Lfn_filled = static_cast<std::uint8_t>(n.Lfn_filled | (1u << (p.number - 1)));
    if (p.last) n.Lfn_parts = static_cast<std::int32_t>(p.number);
  }
  // Entries with an unknown order byte are counted too, though they fill no slot.
  ++n.Lfn_seen;
}

std::string Names::Poskladaj_skladniki_LFN() const { return long_name_of(gather().pieces, env_.st.names.Lfn_parts); }

Names::Composed Names::compose() {
  LfnGather g = gather();
  const Composed c = g.compose(env_.st.Entry_block.data() + kDirEntryAt);
  // g.compose restarted only the local gathering; without this the shared counters would carry the
  // used pieces over to the next short entry.
  restart();
  return c;
}

}  // namespace vem
