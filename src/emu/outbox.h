#pragma once
// Bytes waiting to cross the wire, released in order at the pace of the link: a piece's first
// byte may arrive `latency_ns` after it was sent (and not before the previous piece has gone
// through), and then `bytes_per_s` bytes per second (0: all at once). The emulator keeps one for
// each direction: the replies going to the host, and the host's bytes on their way in. Time is
// given by the caller in nanoseconds, so the same queue serves a real clock and a virtual one.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace vem::emu {

struct LinkShape {
  std::uint64_t bytes_per_s = 0;  // 0: unlimited; at most 1e9
  std::int64_t latency_ns = 0;    // from a reply's making to its first byte
};

class Outbox {
 public:
  explicit Outbox(LinkShape shape = {}) : shape_(shape) {
    if (shape_.bytes_per_s > kMaxRate) shape_.bytes_per_s = kMaxRate;
  }

  void push(std::vector<std::uint8_t> reply, std::int64_t now_ns);
  // The bytes of the front reply that may have left by now (contiguous; maybe empty).
  std::span<const std::uint8_t> due(std::int64_t now_ns) const;
  // Marks the first n due bytes as sent.
  void consume(std::size_t n);
  // When the next n unsent bytes of the front reply (as many as it has left) will have fallen
  // due; meaningful while pending() > 0.
  std::int64_t due_at_ns(std::size_t n = 1) const;
  std::size_t pending() const { return pending_; }
  void clear();
  // How long `bytes` take on the wire at the pace.
  std::int64_t transmit_ns(std::size_t bytes) const;
  // When a piece of `bytes` sent now would have arrived whole, counting the pieces before it
  // (pushed or only accounted here); the in-process emulator paces the host's writes with it.
  std::int64_t account(std::size_t bytes, std::int64_t now_ns);

 private:
  static constexpr std::uint64_t kMaxRate = 1'000'000'000;
  struct Item {
    std::vector<std::uint8_t> bytes;
    std::size_t sent = 0;
    std::int64_t start_ns = 0;  // when its first byte may leave
  };
  std::size_t allowed(const Item& item, std::int64_t now_ns) const;

  LinkShape shape_;
  std::deque<Item> items_;
  std::size_t pending_ = 0;
  std::int64_t line_free_ns_ = 0;  // when the last pushed reply has gone out
};

}  // namespace vem::emu
