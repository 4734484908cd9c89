#include "link/link.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "model/state.h"

namespace vem {

LinkProgress& LinkProgress::none() {
  static LinkProgress nobody;
  return nobody;
}

Link::Link(Core core, Driver& driver) : core_(core), driver_(driver) {}

std::uint32_t Link::open() { return record(driver_.open()); }

void Link::close() { driver_.close(); }

bool Link::reconnect() {
  LinkState& l = core_.st.link;
  close();
  l.Link_ok = open() == status::ok ? 1 : 0;
  if (!l.Link_ok) return false;
  lost_ = false;
  status_query();
  if (l.Rx_bytes != 0) Drain_queue();
  revive();  // a cable pulled mid-transfer can leave the recorder waiting for the rest
  return true;
}

std::uint32_t Link::record(std::uint32_t st) {
  if (st == status::ok) return st;
  failure_ = driver_.last_error();
  if (failure_.empty()) failure_ = Reason(Why::driver_status, {number(st)});
  if (st == status::disconnected) {
    lost_ = true;
    progress_->note(failure_.text());
  }
  return st;
}

void Link::status_query() {
  LinkState& l = core_.st.link;
  QueueStatus q{l.Rx_bytes, 0, 0};
  record(driver_.get_status(q));
  l.Rx_bytes = q.rx;
}

bool Link::Send_packet(const Packet& packet) {
  LinkState& l = core_.st.link;
  // Only a new exchange is held back: the acknowledgement ends the read under way.
  if (stop_flag_ && stop_flag_->load() != 0 && packet != Ack_rd) {
    l.Link_error = 1;
    failure_ = Reason(Why::link_interrupted);
    return false;
  }
  std::uint32_t put = 0;
  if (record(driver_.write(packet.data(), packet.size(), put)) == status::ok) return true;
  l.Link_error = 1;
  return false;
}

bool Link::Send_block(const std::uint8_t* src, std::uint32_t count, bool resend, std::uint32_t& first_put) {
  LinkState& l = core_.st.link;
  first_put = 0;
  if (record(driver_.write(src, count, first_put)) != status::ok) {
    l.Link_error = 1;
    return false;
  }
  if (resend && first_put < count) {
    const std::uint32_t rest = count - first_put;  // a block is at most 131072, Usb_buf holds it
    std::memcpy(core_.st.Usb_buf.data(), src + first_put, rest);
    std::uint32_t put = 0;
    if (record(driver_.write(core_.st.Usb_buf.data(), rest, put)) != status::ok) {
      l.Link_error = 1;
      return false;
    }
  }
  return true;
}

std::uint32_t Link::driver_read(std::uint8_t* dst, std::uint32_t count, std::uint32_t& got) {
  got = 0;
  const std::uint32_t st = record(driver_.read(dst, count, got));
  got = std::min(got, count);
  return st;
}

void Link::note_timeout(Why why) {
  failure_ = Reason(why);
  progress_->note("TIMEOUT");
}

bool Link::await_queued(std::uint32_t want, std::uint64_t max_queries, std::uint64_t& made) {
  LinkState& l = core_.st.link;
  QueueStatus q{l.Rx_bytes, 0, 0};
  std::uint32_t queried = status::ok;
  made = driver_.await_status(want, max_queries, q, queried);
  l.Rx_bytes = q.rx;
  return record(queried) == status::ok;
}

std::uint64_t Link::silence_left(std::uint64_t silent, std::chrono::steady_clock::time_point last_data) {
  const double ns_left =
      std::chrono::duration<double, std::nano>(kSilenceTime - (std::chrono::steady_clock::now() - last_data)).count();
  const auto by_time = static_cast<std::uint64_t>(std::max(1.0, std::ceil(ns_left / kQueryNanos)));
  return std::min(kSilenceQueries - silent, by_time);
}

std::uint32_t Link::Collect_bytes(std::span<std::uint8_t> dst, std::uint32_t count, std::uint32_t threshold,
                                  std::uint32_t poll_limit, bool pumped) {
  State& st = core_.st;
  LinkState& l = st.link;
  count = static_cast<std::uint32_t>(std::min<std::size_t>(count, dst.size()));
  std::uint32_t total = 0;
  std::uint64_t silent = 0;
  auto last_data = std::chrono::steady_clock::now();
  while (total < count && l.Link_error == 0) {
    std::uint64_t made = 0;
    // Waiting for more than the bytes still missing saves no read: a short tail is read as soon
    // as it is there, not after the poll limit.
    const std::uint32_t enough = std::min(threshold, count - total);
    // A device that failed its status query (unplugged) sends nothing more: end the wait now
    // rather than spend the silence budget on it.
    if (!await_queued(enough, poll_limit, made)) {
      l.Link_error = 1;
      break;
    }
    if (pumped) {
      progress_->pump();
      if (l.Wait_on == 0) break;  // Timer1 ended the collection: not a failure
    }
    if (l.Rx_bytes == 0) {
      silent += made;
      // Nothing to do but wait: sleep until the first byte comes or the silence allowed is over,
      // rather than waking every pass. (A pumped collection wakes each pass for the window.)
      if (!pumped && silent < kSilenceQueries) {
        if (!await_queued(1, silence_left(silent, last_data), made)) {
          l.Link_error = 1;
          break;
        }
        silent += made;
      }
      if (l.Rx_bytes == 0 &&
          (silent >= kSilenceQueries || std::chrono::steady_clock::now() - last_data >= kSilenceTime)) {
        l.Link_error = 1;
        note_timeout(Why::no_answer);
      }
      continue;  // bytes that ended the silence are taken by a pass of their own
    }
    silent = 0;
    last_data = std::chrono::steady_clock::now();
    // Usb_buf takes one read at most; a larger queue is read over several passes.
    const auto want = static_cast<std::uint32_t>(std::min<std::size_t>(l.Rx_bytes, st.Usb_buf.size()));
    std::uint32_t got = 0;
    if (driver_read(st.Usb_buf.data(), want, got) != status::ok) {
      l.Link_error = 1;
      break;
    }
    const std::uint32_t take = std::min(got, count - total);  // bytes past the count are dropped
    std::memcpy(dst.data() + total, st.Usb_buf.data(), take);
    total += take;
  }
  return total;
}

bool Link::read_reply() {
  std::uint32_t got = 0;
  if (driver_read(core_.st.Reply_buf.data(), 8, got) != status::ok) return false;
  if (got == 8) return true;
  failure_ = Reason(Why::reply_cut_short);
  return false;
}

Reply Link::Check_reply(const Packet& expected, ReplyMode mode, const std::function<void()>& on_arrival) {
  State& st = core_.st;
  LinkState& l = st.link;
  auto compare = [&] {
    return std::equal(expected.begin(), expected.end(), st.Reply_buf.begin()) ? Reply::match : Reply::mismatch;
  };
  if (mode == ReplyMode::blocking) {
    if (!read_reply()) {
      l.Link_error = 1;
      return Reply::none;
    }
    const Reply r = compare();
    if (r != Reply::match) {
      l.Link_error = 1;
      failure_ = Reason(Why::wrong_reply);
    }
    return r;
  }
  l.Link_error = 1;
  std::uint64_t made = 0;
  if (!await_queued(8, kReplyPollLimit, made)) return Reply::none;
  if (l.Rx_bytes == 0) {
    note_timeout(Why::no_sector_reply);
    return Reply::none;
  }
  if (on_arrival) on_arrival();
  if (!read_reply()) return Reply::none;
  l.Link_error = 0;
  st.Reply_buf[8] = 0;
  return compare();
}

bool Link::Drain_queue() {
  State& st = core_.st;
  std::uint32_t left = st.link.Rx_bytes;
  while (left > 0) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(left, st.Usb_buf.size()));
    std::uint32_t got = 0;
    if (driver_read(st.Usb_buf.data(), n, got) != status::ok) return false;
    if (got == 0) return true;
    left -= got;
  }
  return true;
}

}  // namespace vem
