/*
 * Moves data between Ram_buf and the device in three phases: a request packet, the bytes, and an
 * acknowledgement that the receiving side sends. Link_error is cleared before each phase, so it
 * has to be tested before the next one starts. Read_Buf, Write_Buf, Read_RAM and Write_RAM leave
 * their result in that flag, while the lower-case transfers also hand the byte counts to judge(),
 * which records the outcome.
 */
#include "link/buffer_transfers.h"

#include <string>

#include "base/cp1250.h"
#include "model/outcome.h"
#include "model/state.h"
#include "link/link.h"

namespace vem {
namespace {
// Read_RAM and the timed chunk read pass this to Collect_bytes; Read_Buf passes the smaller
// kBlockThreshold.
constexpr std::uint32_t kRamThreshold = 4096;
constexpr std::uint32_t kBlockThreshold = 512;
constexpr std::uint32_t kPollLimit = 32767;
constexpr int kTimedPeriodMs = 20000;  // Timer1's period from the first RD BUF/USB on
}  // namespace

BufferTransfers::BufferTransfers(Core core, Link& link) : core_(core), link_(link) {}

void BufferTransfers::say(std::string_view text) { link_.progress().step(text); }

void BufferTransfers::show() { link_.progress().show(); }

void BufferTransfers::tally(std::string_view text) { link_.progress().tally(text); }

// Request phase: clears Link_error, sends the packet, shows the outcome.
bool BufferTransfers::send_request(const Packet& packet) {
  core_.st.link.Link_error = 0;
  if (!link_.Send_packet(packet)) {
    say("Write Error");
    return false;
  }
  say("Write OK");
  return true;
}

// Call only once the data phase is known to be free of errors: clearing Link_error here would wipe
// out its failure.
void BufferTransfers::send_read_ack() {
  say("ACK RD");
  show();
  core_.st.link.Link_error = 0;
  say(link_.Send_packet(Ack_rd) ? "Read OK" : "Read Error");
}

void BufferTransfers::await_write_ack() {
  say("ACK WR");
  show();
  core_.st.link.Link_error = 0;
  if (link_.Check_reply(Ack_wr, ReplyMode::blocking) == Reply::match) {
    say("Write OK");
  } else {
    say("Write Error");
    // Set by hand because a reply that does not match must count as a failure, even when all the
    // bytes were sent.
    core_.st.link.Link_error = 1;
  }
}

// A link error takes precedence over a short count, as it carries the more exact reason. Without
// one, done below asked means that the wait ended early; a refused request passes done = 0 and so
// fails either way. When neither applies, no failure is recorded here.
void BufferTransfers::judge(std::uint32_t asked, std::uint32_t done) {
  Outcome& o = core_.outcome;
  o.asked = asked;
  o.done = done;
  if (core_.st.link.Link_error) o.fail(link_.failure());
  else if (done < asked) o.fail(Reason(Why::wait_ended));
}

// The packet carries n as one byte while the data phase uses it in full, so n must not exceed 255.
// There is no return value: callers have to look at Link_error.
void BufferTransfers::Read_Buf(std::uint32_t n) {
  State& st = core_.st;
  say("REQ_RD");
  show();
  if (!send_request(Pkt_buf_rd(static_cast<std::uint8_t>(n)))) return;
  say("Reading");
  show();
  st.link.Link_error = 0;
  link_.Collect_bytes(st.Ram_buf, n * kSector, kBlockThreshold, kPollLimit, false);
  if (st.link.Link_error) return;
  send_read_ack();
}

void BufferTransfers::Write_Buf(std::uint32_t n) {
  State& st = core_.st;
  say("REQ_WR");
  show();
  if (!send_request(Pkt_buf_wr(static_cast<std::uint8_t>(n)))) return;
  say("Writing");
  show();
  st.link.Link_error = 0;
  std::uint32_t first_put = 0;
  const bool sent = link_.Send_block(st.Ram_buf.data(), n * kSector, true, first_put);
  say(std::to_string(first_put) + w1250(" B wysłano"));
  // Without the full block there is no acknowledgement to wait for, and Link_error stays as
  // Send_block left it.
  if (!sent) return;
  await_write_ack();
}

// Returns the bytes received, which may be a partial count when Link_error is set, and 0 when the
// request could not be sent.
std::uint32_t BufferTransfers::Read_RAM() {
  State& st = core_.st;
  say("REQ_RD");
  tally("...");
  show();
  if (!send_request(Pkt_ram_rd)) return 0;
  say("Reading");
  show();
  st.link.Link_error = 0;
  const std::uint32_t got = link_.Collect_bytes(st.Ram_buf, kRamBytes, kRamThreshold, kPollLimit, false);
  tally(std::to_string(got) + " B obebrano");
  if (st.link.Link_error) return got;
  send_read_ack();
  return got;
}

std::uint32_t BufferTransfers::Write_RAM() {
  State& st = core_.st;
  say("REQ_WR");
  show();
  if (!send_request(Pkt_ram_wr)) return 0;
  say("Writing");
  show();
  st.link.Link_error = 0;
  std::uint32_t first_put = 0;
  if (!link_.Send_block(st.Ram_buf.data(), kRamBytes, false, first_put)) {
    say("Write Error");
    return first_put;
  }
  say("Write OK");
  await_write_ack();
  return first_put;
}

void BufferTransfers::read_buffer_timed() {
  State& st = core_.st;
  say("REQ_RD");
  tally("...");
  show();
  // judge() returns nothing; returning its call records the failure and leaves before Wait_on is
  // raised.
  if (!send_request(Pkt_buf_rd(kChunkSectors))) return judge(kChunkBytes, 0);
  say("Reading");
  show();
  // Wait_on is 1 only around the collection, and is lowered afterwards however that ended.
  st.link.Wait_on = 1;
  link_.progress().timed_wait(kTimedPeriodMs);
  st.link.Link_error = 0;
  const std::uint32_t got = link_.Collect_bytes(st.Ram_buf, kChunkBytes, kRamThreshold, kPollLimit, true);
  st.link.Wait_on = 0;
  tally(std::to_string(got) + " B obebrano");
  // A short count without a link error is still acknowledged; judge() then reports it as an ended
  // wait.
  if (!st.link.Link_error) send_read_ack();
  judge(kChunkBytes, got);
}

void BufferTransfers::write_buffer() {
  State& st = core_.st;
  say("REQ_WR");
  show();
  tally("...");
  if (!send_request(Pkt_buf_wr(kChunkSectors))) return judge(kChunkBytes, 0);
  say("Writing");
  show();
  st.link.Link_error = 0;
  std::uint32_t first_put = 0;
  const bool sent = link_.Send_block(st.Ram_buf.data(), kChunkBytes, false, first_put);
  say(sent ? "Write OK" : "Write Error");
  tally(std::to_string(first_put) + " B wyslano");
  if (sent) await_write_ack();
  // Comes after the acknowledgement, so a missing one fails the transfer even with first_put equal
  // to kChunkBytes.
  judge(kChunkBytes, first_put);
}

void BufferTransfers::read_ram() {
  core_.st.link.Link_error = 0;
  const std::uint32_t got = Read_RAM();
  // By now Link_error tells of the last phase Read_RAM reached, the acknowledgement if the data
  // arrived without error.
  if (core_.st.link.Link_error) say("Byly bledy");
  else say("Read OK");
  judge(kRamBytes, got);
}

void BufferTransfers::write_ram() {
  core_.st.link.Link_error = 0;
  tally("...");
  const std::uint32_t put = Write_RAM();
  judge(kRamBytes, put);
  if (core_.st.link.Link_error) {
    say("Byly bledy");
  } else {
    say("Write OK");
    tally(w1250("131072 B wysłano"));
  }
}

}  // namespace vem
