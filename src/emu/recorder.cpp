/*
 * Answers the host's byte stream as the recorder would. Bytes gather into 8-byte packets; a valid
 * command is carried out at once, while a buffer or RAM write switches the state so that the
 * following bytes go into RAM until the announced length is reached. Sector commands move data
 * between that same RAM and one of the two drives, so a host fills RAM before a sector write and
 * fetches it after a sector read. Configured faults alter chosen sector requests.
 */
#include "emu/recorder.h"

#include <algorithm>
#include <cstring>

#include "emu/recorder_limits.h"

namespace vem::emu {

namespace {

Reply packet_reply(const Packet& p) { return Reply(p.begin(), p.end()); }

}  // namespace

Recorder::Recorder(RecorderConfig cfg) : cfg_(std::move(cfg)), ram_(kRamBytes, 0) { pkt_.reserve(8); }

std::string Recorder::open() {
  if (auto e = card_.open(cfg_.card, true); !e.empty()) return e;
  return disk_.open(cfg_.disk, false);
}

void Recorder::restart(const Faults& faults) {
  cfg_.faults = faults;
  std::memset(ram_.data(), 0, ram_.size());  // not a byte loop: this runs before every fuzz input
  state_ = State::idle;
  pkt_.clear();
  receive_at_ = receive_end_ = 0;
  sector_requests_ = sectors_written_ = 0;
  link_down_ = false;
}

void Recorder::feed(std::span<const std::uint8_t> in, std::vector<Reply>& out) {
  if (cfg_.faults.silent || link_down_) return;
  std::size_t i = 0;
  // The link is tested again for each packet because a request can take it down midway; the rest
  // of the input is then dropped.
  while (i < in.size() && !link_down_) {
    if (state_ == State::receive) {
      // Data may arrive split over several calls or share one with the next packet, so only what
      // the block still lacks is taken.
      const std::size_t n = std::min(in.size() - i, receive_end_ - receive_at_);
      std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(i), n, ram_.begin() + static_cast<std::ptrdiff_t>(receive_at_));
      receive_at_ += n;
      i += n;
      if (receive_at_ == receive_end_) {
        out.push_back(packet_reply(Ack_wr));
        state_ = State::idle;
      }
      continue;
    }
    pkt_.push_back(in[i++]);
    if (pkt_.size() == 8) on_packet(out);
  }
}

void Recorder::on_packet(std::vector<Reply>& out) {
  const ParseResult r = parse_packet(pkt_);
  pkt_.clear();
  // Unknown packets are dropped unanswered; Ack_rd ends a read exchange and asks for nothing.
  if (r.kind != Parse::valid || r.cmd.op == Op::ack_rd) return;
  carry_out(r.cmd, out);
}

void Recorder::carry_out(const Command& cmd, std::vector<Reply>& out) {
  switch (cmd.op) {
    case Op::buf_rd:
      send_ram(std::size_t{cmd.count} * kSectorBytes, out);
      break;
    case Op::ram_rd:
      send_ram(kRamBytes, out);
      break;
    case Op::buf_wr:
    case Op::ram_wr:
      state_ = State::receive;
      receive_at_ = 0;
      receive_end_ = cmd.op == Op::ram_wr ? kRamBytes : std::size_t{cmd.count} * kSectorBytes;
      break;
    case Op::ident_card:
    case Op::ident_disk: {
      const auto id = (cmd.op == Op::ident_card ? card_ : disk_).identify();
      out.emplace_back(id.begin(), id.end());
      break;
    }
    case Op::sec_rd:
    case Op::sec_wr:
      sector_request(cmd, out);
      break;
    case Op::ack_rd:
      break;
  }
}

void Recorder::send_ram(std::size_t bytes, std::vector<Reply>& out) {
  out.emplace_back(ram_.begin(), ram_.begin() + static_cast<std::ptrdiff_t>(bytes));
}

void Recorder::sector_request(const Command& cmd, std::vector<Reply>& out) {
  // Counting starts at 1 and precedes the fault checks, so a fault set to 0 never matches and a
  // refused request still uses up its number.
  const std::uint32_t n = ++sector_requests_;
  const Faults& f = cfg_.faults;
  if (n == f.disconnect_at) {
    link_down_ = true;
    return;
  }
  if (n == f.not_ready_at) {
    out.push_back(packet_reply(Rep_not_rdy));
    return;
  }
  // The transfer comes before the reply faults: a missing or wrong reply leaves RAM or the drive
  // already changed.
  const bool ok = transfer(cmd);
  if (n == f.missing_reply_at) return;
  out.push_back(packet_reply(n == f.wrong_reply_at ? kWrongReply : ok ? Rep_sec_ok : Rep_not_rdy));
}

bool Recorder::transfer(const Command& cmd) {
  Drive& drive = cmd.disk ? disk_ : card_;
  if (cmd.op == Op::sec_rd) return drive.read(cmd.lba, cmd.count, ram_.data());
  const std::uint32_t before = sectors_written_;
  sectors_written_ += cmd.count;
  const std::uint32_t n = cfg_.faults.corrupt_at;
  // With 10 sectors written before, a count of 4 covers sectors 11 to 14. A corrupt_at of 12 gives
  // index 12 - 10 - 1 = 1, so byte 512 + 100 = 612 is inverted.
  if (n <= before || n > sectors_written_) return drive.write(cmd.lba, cmd.count, ram_.data());
  // The transfer buffer keeps what the host sent; only the drive gets the changed byte.
  std::vector<std::uint8_t> data(ram_.begin(), ram_.begin() + static_cast<std::ptrdiff_t>(cmd.count) * kSectorBytes);
  data[std::size_t{n - before - 1} * kSectorBytes + kCorruptByte] ^= 0xFF;
  return drive.write(cmd.lba, cmd.count, data.data());
}

}  // namespace vem::emu
