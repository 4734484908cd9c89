#pragma once
// The recorder as the link sees it: fed the host's bytes, it answers with the recorder's bytes.
// RAM of 131072 bytes (the first 49152 are the transfer buffer) and two ATA drives on image files,
// the card (master) and the disk (slave).
//
// A packet it does not know (or a known one out of place, such as an Ack_rd nobody waits for) is
// dropped, all 8 bytes, and answered with nothing: the host times out and the next 8 bytes are
// taken as a new packet. The Ack_rd that ends a read exchange asks for nothing; a valid packet in
// its place is carried out as the next command.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "emu/drive.h"
#include "emu/packet_parser.h"
#include "records/packets.h"

namespace vem::emu {

// Behaviour faults, each at the Nth sector request (read or write, counted from 1; 0 = never).
struct Faults {
  std::uint32_t wrong_reply_at = 0;    // carried out, answered with kWrongReply
  std::uint32_t missing_reply_at = 0;  // carried out, answered with nothing
  std::uint32_t not_ready_at = 0;      // not carried out, answered with Rep_not_rdy
  std::uint32_t disconnect_at = 0;     // not carried out; the link goes down for good
  bool silent = false;                 // takes every byte, answers nothing
  // A failing card: the Nth sector written (counted from 1 over all writes; 0 = never) reaches
  // the drive with byte kCorruptByte changed, and the write is answered as a good one.
  std::uint32_t corrupt_at = 0;
};

constexpr std::size_t kCorruptByte = 100;

// What a garbled sector reply looks like: neither Rep_sec_ok nor Rep_not_rdy.
constexpr Packet kWrongReply = make_packet("193ABC?Z");

inline DriveConfig named_drive(const char* model, const char* serial) {
  DriveConfig d;
  d.model = model;
  d.serial = serial;
  return d;
}

struct RecorderConfig {
  DriveConfig card = named_drive("VEM CARD", "VEMC-0001");
  DriveConfig disk = named_drive("VEM DISK", "VEMD-0001");
  Faults faults;
};

using Reply = std::vector<std::uint8_t>;

class Recorder {
 public:
  explicit Recorder(RecorderConfig cfg);

  // Opens both images; returns why one failed, empty on success.
  std::string open();

  // Back to the state just after open(), with these faults: RAM zeroed, no packet or data being
  // collected, no request counted, the link up. The drives stay open on their images.
  void restart(const Faults& faults);

  // Takes host bytes; appends each reply (a packet or a block of data) to `out`.
  void feed(std::span<const std::uint8_t> in, std::vector<Reply>& out);

  bool link_down() const { return link_down_; }
  std::uint32_t sector_requests() const { return sector_requests_; }
  std::span<std::uint8_t> ram() { return ram_; }
  Drive& card() { return card_; }
  Drive& disk() { return disk_; }

 private:
  enum class State { idle, receive };  // collecting a packet, or buffer/RAM data

  void on_packet(std::vector<Reply>& out);
  void carry_out(const Command& cmd, std::vector<Reply>& out);
  void sector_request(const Command& cmd, std::vector<Reply>& out);
  bool transfer(const Command& cmd);
  void send_ram(std::size_t bytes, std::vector<Reply>& out);

  RecorderConfig cfg_;
  std::vector<std::uint8_t> ram_;
  Drive card_, disk_;
  State state_ = State::idle;
  std::vector<std::uint8_t> pkt_;  // bytes of the packet being collected
  std::size_t receive_at_ = 0, receive_end_ = 0;
  std::uint32_t sector_requests_ = 0;
  std::uint32_t sectors_written_ = 0;
  bool link_down_ = false;
};

}  // namespace vem::emu
