/*
 * Meters queued pieces onto a link. push() fixes when a piece may start, due() shows the part of
 * the front piece allowed by the given time, and consume() marks bytes sent and drops the piece
 * once it is through. Later pieces wait behind the front one.
 */
#include "emu/outbox.h"

#include <algorithm>

namespace vem::emu {

// Integer arithmetic throughout, so that at due_at_ns(n) n more bytes are due, exactly.
constexpr std::int64_t kSecond = 1'000'000'000;

std::int64_t Outbox::transmit_ns(std::size_t bytes) const {
  const auto bps = static_cast<std::int64_t>(shape_.bytes_per_s);
  if (bps == 0) return 0;
  // Rounds up: one byte at 3 bytes per second takes 333333334 ns, since a nanosecond earlier
  // allowed() would still give 0.
  return (static_cast<std::int64_t>(bytes) * kSecond + bps - 1) / bps;
}

void Outbox::push(std::vector<std::uint8_t> reply, std::int64_t now_ns) {
  if (reply.empty()) return;
  const std::int64_t start = std::max(now_ns + shape_.latency_ns, line_free_ns_);
  line_free_ns_ = start + transmit_ns(reply.size());
  pending_ += reply.size();
  items_.push_back(Item{std::move(reply), 0, start});
}

std::int64_t Outbox::account(std::size_t bytes, std::int64_t now_ns) {
  line_free_ns_ = std::max(now_ns + shape_.latency_ns, line_free_ns_) + transmit_ns(bytes);
  return line_free_ns_;
}

std::size_t Outbox::allowed(const Item& item, std::int64_t now_ns) const {
  if (now_ns < item.start_ns) return 0;
  if (shape_.bytes_per_s == 0) return item.bytes.size();
  const auto bps = static_cast<std::int64_t>(shape_.bytes_per_s);
  const std::int64_t t = now_ns - item.start_ns;
  // Whole seconds and the rest are multiplied apart to avoid overflow in t * bps: the rest is
  // under 1e9, so its product stays below 1e18 at the top rate.
  const std::int64_t bytes = (t / kSecond) * bps + (t % kSecond) * bps / kSecond;
  return std::min(item.bytes.size(), static_cast<std::size_t>(bytes));
}

std::span<const std::uint8_t> Outbox::due(std::int64_t now_ns) const {
  if (items_.empty()) return {};
  const Item& front = items_.front();
  const std::size_t upto = allowed(front, now_ns);
  if (upto <= front.sent) return {};
  return std::span<const std::uint8_t>(front.bytes).subspan(front.sent, upto - front.sent);
}

void Outbox::consume(std::size_t n) {
  // Needs a queued piece and an n no larger than the last due() span; that span is invalid once
  // the piece is popped.
  Item& front = items_.front();
  front.sent += n;
  pending_ -= n;
  if (front.sent == front.bytes.size()) items_.pop_front();
}

std::int64_t Outbox::due_at_ns(std::size_t n) const {
  if (items_.empty()) return 0;
  const Item& front = items_.front();
  return front.start_ns + transmit_ns(front.sent + std::min(std::max<std::size_t>(n, 1), front.bytes.size() - front.sent));
}

void Outbox::clear() {
  // line_free_ns_ stays, so a later piece still waits out the time given to the cleared ones.
  items_.clear();
  pending_ = 0;
}

}  // namespace vem::emu
