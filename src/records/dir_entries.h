#pragma once
// The 32-byte directory records of a FAT16 volume: the short entry (Dir_entry) and the long-name
// entry (Lfn_entry), and the layout of Entry_block. Field offsets only; loads and stores go
// through base/bytes.h.

#include <cstddef>
#include <cstdint>

namespace vem {

constexpr std::size_t kEntry = 32;  // bytes per directory entry

// Dir_entry: a short (8.3) entry.
namespace dir_entry {
constexpr std::size_t name = 0;  // 8 bytes, blank-padded
constexpr std::size_t name_len = 8;
constexpr std::size_t ext = 8;  // 3 bytes, blank-padded
constexpr std::size_t ext_len = 3;
constexpr std::size_t short_len = 11;  // name and extension together (the checksummed bytes)
constexpr std::size_t attr = 11;
constexpr std::size_t reserved = 12;  // 10 bytes: flags, creation and access fields (written 0)
constexpr std::size_t reserved_len = 10;
constexpr std::size_t case_flags = 12;  // the first of them: how other systems show the 8.3 name
constexpr std::uint8_t lower_base = 0x08;
constexpr std::uint8_t lower_ext = 0x10;
constexpr std::size_t ctime_fine = 13;  // creation time's hundredths (0..199), a renamed entry's stamp
constexpr std::size_t ctime = 14;       // 2 bytes, packed creation time
constexpr std::size_t cdate = 16;       // 2 bytes, packed creation date
constexpr std::size_t time = 22;     // 2 bytes, packed time of last write
constexpr std::size_t date = 24;     // 2 bytes, packed date of last write
constexpr std::size_t cluster = 26;  // 2 bytes, first cluster
constexpr std::size_t size = 28;     // 4 bytes, size in bytes
}  // namespace dir_entry

// First bytes and attribute values the program looks for.
constexpr std::uint8_t kEndMark = 0x00;
constexpr std::uint8_t kDeleted = 0xE5;
constexpr std::uint8_t kStandsForE5 = 0x05;  // a name whose first byte really is 0xE5
constexpr std::uint8_t kDot = 0x2E;
constexpr std::uint8_t kAttrReadOnly = 0x01;
constexpr std::uint8_t kAttrDir = 0x10;
constexpr std::uint8_t kAttrLfn = 0x0F;
constexpr std::uint8_t kAttrLabel = 0x08;
constexpr std::uint8_t kAttrArchive = 0x20;

// Lfn_entry: one piece (13 UTF-16 characters) of a long name.
namespace lfn_entry {
constexpr std::size_t order = 0;      // piece number 1..5, +0x40 on the last piece
constexpr std::size_t chars1 = 1;     // characters 1..5
constexpr std::size_t attr = 11;      // always 0x0F
constexpr std::size_t type = 12;      // 0
constexpr std::size_t checksum = 13;  // LFN_CRC of the short name
constexpr std::size_t chars2 = 14;    // characters 6..11
constexpr std::size_t cluster = 26;   // 0
constexpr std::size_t chars3 = 28;    // characters 12..13
constexpr std::size_t chars = 13;
constexpr std::uint8_t last_flag = 0x40;
// Byte offset of character field j (0..12) in the entry.
constexpr std::size_t char_at(std::size_t j) {
  return j < 5 ? chars1 + 2 * j : j < 11 ? chars2 + 2 * (j - 5) : chars3 + 2 * (j - 11);
}
}  // namespace lfn_entry

// Entry_block: Dir_entry, then the long-name slots of pieces 5, 4, 3, 2, 1.
constexpr std::size_t kMaxLfnPieces = 5;
constexpr std::size_t kDirEntryAt = 0;
constexpr std::size_t lfn_slot_at(std::size_t piece) { return kEntry * (kMaxLfnPieces + 1 - piece); }

}  // namespace vem
