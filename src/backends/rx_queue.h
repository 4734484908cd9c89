#pragma once
// The receive queue of a backend: bytes that arrived and were not yet read, in order.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vem {

class RxQueue {
 public:
  std::size_t size() const { return tail_ - head_; }
  void append(const std::uint8_t* src, std::size_t n);
  // Room for up to n bytes at the end, to be read into directly; commit(k) keeps the first k.
  std::uint8_t* reserve(std::size_t n);
  void commit(std::size_t kept);
  // Moves up to n bytes out; returns how many.
  std::size_t take(std::uint8_t* dst, std::size_t n);
  void clear();

 private:
  // The buffer only grows: a read into reserved room costs no clearing of it.
  std::vector<std::uint8_t> buf_;
  std::size_t head_ = 0;       // first unread byte
  std::size_t tail_ = 0;       // behind the last committed byte
  std::size_t reserved_ = 0;  // bytes of reserve() not yet committed
};

}  // namespace vem
