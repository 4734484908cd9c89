/*
 * Keeps the unread bytes in one vector behind a read position, so taking some does not shift the
 * rest.
 */
#include "backends/rx_queue.h"

#include <algorithm>

namespace vem {

void RxQueue::append(const std::uint8_t* src, std::size_t n) {
  std::copy_n(src, n, reserve(n));
  commit(n);
}

std::uint8_t* RxQueue::reserve(std::size_t n) {
  // Read bytes are dropped from the front once they outweigh the unread ones.
  if (head_ > 0 && head_ >= size()) {
    data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  const std::size_t end = data_.size();
  data_.resize(end + n);
  reserved_ = n;
  return data_.data() + end;
}

void RxQueue::commit(std::size_t kept) {
  // After reserve(10) on 5 stored bytes the vector holds 15; commit(3) cuts it to 15 - 10 + 3 = 8.
  // Until then size() counts the reserved bytes too.
  data_.resize(data_.size() - reserved_ + std::min(kept, reserved_));
  reserved_ = 0;
}

std::size_t RxQueue::take(std::uint8_t* dst, std::size_t n) {
  n = std::min(n, size());
  std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(head_), n, dst);
  head_ += n;
  if (head_ == data_.size()) clear();
  return n;
}

void RxQueue::clear() {
  data_.clear();
  head_ = 0;
  reserved_ = 0;
}

}  // namespace vem
