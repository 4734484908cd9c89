#include "backends/rx_queue.h"

#include <algorithm>
#include <cstring>

namespace vem {

void RxQueue::append(const std::uint8_t* src, std::size_t n) {
  std::copy_n(src, n, reserve(n));
  commit(n);
}

std::uint8_t* RxQueue::reserve(std::size_t n) {
  // Read bytes are dropped from the front once they outweigh the unread ones.
  if (head_ > 0 && head_ >= size()) {
    std::memmove(buf_.data(), buf_.data() + head_, size());
    tail_ -= head_;
    head_ = 0;
  }
  if (buf_.size() < tail_ + n) buf_.resize(std::max(tail_ + n, 2 * buf_.size()));
  reserved_ = n;
  return buf_.data() + tail_;
}

void RxQueue::commit(std::size_t kept) {
  tail_ += std::min(kept, reserved_);
  reserved_ = 0;
}

std::size_t RxQueue::take(std::uint8_t* dst, std::size_t n) {
  n = std::min(n, size());
  if (n == 0) return 0;
  std::memcpy(dst, buf_.data() + head_, n);
  head_ += n;
  if (head_ == tail_) head_ = tail_ = 0;
  return n;
}

void RxQueue::clear() {
  head_ = tail_ = reserved_ = 0;
}

}  // namespace vem
