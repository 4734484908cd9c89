#pragma once
// The 512-byte ATA IDENTIFY DEVICE block as the recorder forwards it: byte offsets of the fields
// the host reads and the emulator fills. Text fields come in reading order, blank padded.

#include <cstddef>

namespace vem::identify {

constexpr std::size_t kBytes = 512;
constexpr std::size_t general = 0;        // word 0: general configuration
constexpr std::size_t cylinders = 2;      // word 1: logical cylinders
constexpr std::size_t heads = 6;          // word 3: logical heads
constexpr std::size_t sectors_per_track = 12;  // word 6
constexpr std::size_t serial = 20, serial_len = 20;      // words 10..19
constexpr std::size_t firmware = 46, firmware_len = 8;   // words 23..26
constexpr std::size_t model = 54, model_len = 40;        // words 27..46
constexpr std::size_t capabilities = 98;  // word 49
constexpr std::size_t lba_sectors = 120;  // words 60..61: user-addressable sectors (LBA28)

}  // namespace vem::identify
