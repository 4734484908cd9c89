#pragma once
// The 8-byte command packets and replies of the recorder link: one definition each.

#include <array>
#include <cstdint>

namespace vem {

using Packet = std::array<std::uint8_t, 8>;

constexpr Packet make_packet(const char (&s)[9]) {
  Packet p{};
  for (int i = 0; i < 8; ++i) p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(s[i]);
  return p;
}

// Host to recorder.
constexpr Packet Ack_rd = make_packet("173ABCWZ");  // ends a read exchange
constexpr Packet Pkt_ram_rd = {'1', '5', 0x00, 'A', 'B', 'C', 'F', 'W'};
constexpr Packet Pkt_ram_wr = {'1', '5', 0x00, 'A', 'B', 'C', 'F', 'R'};
constexpr Packet Pkt_ident_pcc = {'1', 'P', 0x01, '1', '2', '3', '4', 'I'};
constexpr Packet Pkt_ident_hdd = {'1', 'H', 0x01, '1', '2', '3', '4', 'I'};

// Recorder to host.
constexpr Packet Ack_wr = make_packet("133ABCRZ");       // a written block was taken
constexpr Packet Rep_sec_ok = make_packet("193ABCEZ");   // a sector request was carried out
constexpr Packet Rep_not_rdy = make_packet("103ABCGZ");  // the drive was not ready

// Buffer read or write of n 512-byte blocks (1..96).
constexpr Packet Pkt_buf_rd(std::uint8_t n) { return {'1', '2', n, 'A', 'B', 'C', 'B', 'W'}; }
constexpr Packet Pkt_buf_wr(std::uint8_t n) { return {'1', '2', n, 'A', 'B', 'C', 'B', 'R'}; }

// The ATA device byte of a sector request: E0 (master, the card) or F0 (slave, the disk) plus
// LBA bits 24..27.
constexpr std::uint8_t drive_byte(std::uint32_t lba, bool disk) {
  return static_cast<std::uint8_t>((disk ? 0xF0 : 0xE0) | ((lba >> 24) & 0x0F));
}

// Sector read ('r') or write ('w') request of count sectors at lba.
constexpr Packet Pkt_sec(char op, std::uint8_t count, std::uint32_t lba, bool disk) {
  return {'1', static_cast<std::uint8_t>(op), count, static_cast<std::uint8_t>(lba),
          static_cast<std::uint8_t>(lba >> 8), static_cast<std::uint8_t>(lba >> 16), drive_byte(lba, disk), 'Y'};
}
constexpr Packet Pkt_sec_rd(std::uint8_t count, std::uint32_t lba, bool disk) { return Pkt_sec('r', count, lba, disk); }
constexpr Packet Pkt_sec_wr(std::uint8_t count, std::uint32_t lba, bool disk) { return Pkt_sec('w', count, lba, disk); }

}  // namespace vem
