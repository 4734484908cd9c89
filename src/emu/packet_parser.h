#pragma once
// Recognises the host's 8-byte command packets. Pure: looks at bytes, keeps no state.

#include <cstdint>
#include <span>

namespace vem::emu {

enum class Op { buf_rd, buf_wr, ram_rd, ram_wr, sec_rd, sec_wr, ident_card, ident_disk, ack_rd };

struct Command {
  Op op = Op::ack_rd;
  std::uint8_t count = 0;  // blocks (buffer) or sectors (sector request)
  std::uint32_t lba = 0;   // sector requests only
  bool disk = false;       // sector requests only: the ATA slave
};

enum class Parse { need_more, valid, invalid };

struct ParseResult {
  Parse kind = Parse::need_more;
  Command cmd;
};

// Looks at the first 8 bytes: fewer than 8 need more; a known packet with a block or sector count
// of 1..96 and an LBA device byte (E0/F0 + LBA bits 24..27) is valid; anything else is invalid.
ParseResult parse_packet(std::span<const std::uint8_t> bytes);

}  // namespace vem::emu
