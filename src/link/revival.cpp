// A recorder left in the middle of an exchange brought back to taking packets.
//
// The recorder parses packets of 8 bytes; after a buffer or RAM write packet it takes that many
// bytes into its transfer buffer or RAM before it parses again. A program that died in between
// leaves it waiting for the rest of a block, or holding the first bytes of a packet. Nothing we
// send here can ever make a sector write, or any write packet: every packet ends in one of
// "W", "R", "Y", "I", "Z", and the only bytes sent are zeros and the card's identify packet, whose
// only such byte is its own last one. So any packet completed by these bytes is unknown (and
// dropped), except the identify packet itself, which writes nothing.
//
// 1. Discard what the recorder still had on its way.
// 2. Ask for identification: an answer means it was ready.
// 3. Otherwise fill the longest block it may be waiting for with zeros (they land in its transfer
//    buffer or RAM, which every later write fills again first), and discard its acknowledgement.
// 4. The packet boundary is now unknown: ask again, one zero further each time, until an answer
//    shows the boundary found again (8 tries at most).

#include <algorithm>
#include <chrono>
#include <vector>

#include "link/link.h"
#include "model/state.h"

namespace vem {

namespace {

constexpr int kProbeMs = 300;  // an identification takes a few milliseconds
constexpr int kSettleMs = 50;  // quiet this long: nothing more on its way
constexpr auto kSettleLimit = std::chrono::seconds(3);
constexpr std::uint32_t kIdentBytes = 512;

std::uint64_t queries_for_ms(int ms) { return static_cast<std::uint64_t>(ms * 1e6 / kQueryNanos); }

}  // namespace

bool Link::settle() {
  LinkState& l = core_.st.link;
  const auto end = std::chrono::steady_clock::now() + kSettleLimit;
  while (std::chrono::steady_clock::now() < end) {
    QueueStatus q;
    std::uint32_t st = status::ok;
    driver_.await_status(1, queries_for_ms(kSettleMs), q, st);
    l.Rx_bytes = q.rx;
    if (record(st) != status::ok) return false;
    if (q.rx == 0) return true;
    if (!Drain_queue()) return false;
  }
  return false;
}

bool Link::probe() {
  LinkState& l = core_.st.link;
  if (!Send_packet(Pkt_ident_pcc)) return false;
  QueueStatus q;
  std::uint32_t st = status::ok;
  driver_.await_status(kIdentBytes, queries_for_ms(kProbeMs), q, st);
  l.Rx_bytes = q.rx;
  if (record(st) != status::ok) return false;
  const bool answered = q.rx >= kIdentBytes;
  return settle() && answered;
}

bool Link::send_filler(std::uint32_t count) {
  const std::vector<std::uint8_t> zeros(count, 0);
  std::uint32_t put = 0;
  return record(driver_.write(zeros.data(), count, put)) == status::ok;
}

Revival Link::revive() {
  LinkState& l = core_.st.link;
  revival_ = Revival::ready;
  if (!driver_.outlives_program()) return revival_;
  const std::uint8_t link_error = l.Link_error;
  revival_ = [&] {
    if (!settle()) return Revival::silent;
    if (probe()) return Revival::ready;
    if (!send_filler(kRamBytes) || !settle()) return Revival::silent;
    for (int shift = 0; shift < 8; ++shift) {
      if (probe()) return Revival::brought_back;
      if (!send_filler(1)) break;
    }
    return Revival::silent;
  }();
  l.Link_error = link_error;
  failure_ = {};  // the tries that went unanswered are no failure of anything asked
  if (revival_ == Revival::brought_back)
    progress_->note("the recorder was left mid-transfer; it is ready again");
  else if (revival_ == Revival::silent)
    progress_->note("the recorder does not answer");
  return revival_;
}

}  // namespace vem
