/*
 * Tells the host's commands apart by comparing all eight bytes with known packets. Fixed packets
 * are compared as they are; those with a count or an address are built again from the fields read,
 * so one differing byte is enough to miss a match.
 */
#include "emu/packet_parser.h"

#include <algorithm>

#include "emu/recorder_limits.h"
#include "records/packets.h"

namespace vem::emu {

namespace {

bool is(const Packet& p, const Packet& known) { return p == known; }

bool count_ok(std::uint8_t n) { return n >= 1 && n <= kMaxBlocks; }

ParseResult valid(Op op, std::uint8_t count = 0, std::uint32_t lba = 0, bool disk = false) {
  return {Parse::valid, Command{op, count, lba, disk}};
}

// A sector request rebuilt from its own fields must equal what arrived.
ParseResult sector_request(const Packet& p) {
  const std::uint8_t dev = p[6];
  if ((dev & 0xF0) != 0xE0 && (dev & 0xF0) != 0xF0) return {Parse::invalid, {}};
  const bool disk = (dev & 0xF0) == 0xF0;
  // Lowest byte first, top four bits from the device byte: 40 E2 01 with device E0 is sector
  // 0x01E240, or 123456.
  const std::uint32_t lba = p[3] | (p[4] << 8) | (p[5] << 16) | (static_cast<std::uint32_t>(dev & 0x0F) << 24);
  const char op = static_cast<char>(p[1]);
  if (!count_ok(p[2]) || p != Pkt_sec(op, p[2], lba, disk)) return {Parse::invalid, {}};
  return valid(op == 'r' ? Op::sec_rd : Op::sec_wr, p[2], lba, disk);
}

}  // namespace

ParseResult parse_packet(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8) return {Parse::need_more, {}};
  Packet p;
  std::copy_n(bytes.begin(), 8, p.begin());
  if (is(p, Ack_rd)) return valid(Op::ack_rd);
  if (is(p, Pkt_ram_rd)) return valid(Op::ram_rd);
  if (is(p, Pkt_ram_wr)) return valid(Op::ram_wr);
  if (is(p, Pkt_ident_pcc)) return valid(Op::ident_card);
  if (is(p, Pkt_ident_hdd)) return valid(Op::ident_disk);
  // The count is tested first, so the builder is never given 0 or more than kMaxBlocks.
  if (count_ok(p[2]) && is(p, Pkt_buf_rd(p[2]))) return valid(Op::buf_rd, p[2]);
  if (count_ok(p[2]) && is(p, Pkt_buf_wr(p[2]))) return valid(Op::buf_wr, p[2]);
  if (p[1] == 'r' || p[1] == 'w') return sector_request(p);
  return {Parse::invalid, {}};
}

}  // namespace vem::emu
