#pragma once
// The on-disk records of a drive's first sectors: the master boot record with its four partition
// entries, and the FAT16 boot sector. Field offsets only; loads and stores go through
// base/bytes.h. All multi-byte fields are little-endian.

#include <cstddef>
#include <cstdint>

namespace vem {

// Mbr_sec: sector 0 of a drive.
namespace mbr {
constexpr std::size_t boot_code = 0;  // 446 bytes, not interpreted
constexpr std::size_t boot_code_len = 446;
constexpr std::size_t part_table = 446;  // four Part_entry records
constexpr std::size_t part_entries = 4;
constexpr std::size_t signature = 510;  // 0x55, 0xAA
constexpr std::uint8_t sig0 = 0x55, sig1 = 0xAA;
}  // namespace mbr

// Part_entry: one 16-byte partition entry.
namespace part_entry {
constexpr std::size_t size = 16;
constexpr std::size_t boot_flag = 0;  // 0x00 not active, 0x80 active
constexpr std::size_t start_head = 1;
constexpr std::size_t start_cylsec = 2;  // packed cylinder/sector field, 2 bytes (CHS_CylSec)
constexpr std::size_t system_id = 4;     // partition type
constexpr std::size_t end_head = 5;
constexpr std::size_t end_cylsec = 6;  // 2 bytes
constexpr std::size_t lba = 8;         // 4 bytes: first sector
constexpr std::size_t sectors = 12;    // 4 bytes: sector count
}  // namespace part_entry

// Offset of partition entry n (0..3) in Mbr_sec.
constexpr std::size_t part_entry_at(std::size_t n) { return mbr::part_table + n * part_entry::size; }

// Boot_sec: a FAT16 volume's boot sector. The 16-bit fields are read as signed values.
namespace boot_sec {
constexpr std::size_t jump = 0;  // 3 bytes
constexpr std::size_t jump_len = 3;
constexpr std::size_t oem_name = 3;  // 8 bytes
constexpr std::size_t oem_name_len = 8;
constexpr std::size_t bytes_per_sec = 11;   // 2 bytes
constexpr std::size_t sec_per_clus = 13;    // 1 byte
constexpr std::size_t reserved_secs = 14;   // 2 bytes
constexpr std::size_t num_fats = 16;        // 1 byte
constexpr std::size_t root_entries = 17;    // 2 bytes
constexpr std::size_t total_secs16 = 19;    // 2 bytes
constexpr std::size_t media = 21;           // 1 byte
constexpr std::size_t fat_secs = 22;        // 2 bytes: sectors per FAT
constexpr std::size_t secs_per_track = 24;  // 2 bytes
constexpr std::size_t heads = 26;           // 2 bytes
constexpr std::size_t hidden_secs = 28;     // 4 bytes
constexpr std::size_t total_secs32 = 32;    // 4 bytes
constexpr std::size_t drive_number = 36;    // 1 byte
constexpr std::size_t reserved1 = 37;       // 1 byte
constexpr std::size_t boot_sig = 38;        // 1 byte: extended boot signature
constexpr std::size_t volume_id = 39;       // 4 bytes: serial number
constexpr std::size_t volume_label = 43;    // 11 bytes
constexpr std::size_t volume_label_len = 11;
constexpr std::size_t fs_type = 54;  // 8 bytes
constexpr std::size_t fs_type_len = 8;
constexpr std::size_t boot_code = 62;  // 448 bytes: boot code and message
constexpr std::size_t boot_code_len = 448;
constexpr std::size_t signature = 510;  // 0x55, 0xAA
}  // namespace boot_sec

}  // namespace vem
