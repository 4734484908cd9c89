#pragma once
// A counting fake driver: the bytes the recorder "sends" are scripted, every driver call is
// counted and every write recorded. Where the number of driver calls is the behaviour, this is
// the judge.

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "link/driver.h"

namespace vem::test {

class FakeDriver : public Driver {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Scripts bytes that become visible in the receive queue after that many further status
  // queries (0: at the next one), in pieces of `piece` bytes one query apart (0: one piece).
  void send(const Bytes& bytes, std::uint64_t after_queries = 0, std::size_t piece = 0);
  // Called with each write's bytes; may script replies with send().
  std::function<void(const Bytes&)> on_write;

  std::uint32_t open_status = status::ok;
  std::uint64_t fail_write_at = 0;   // the Nth write (1-based) fails
  std::uint32_t short_first_write = 0;  // a write of a block takes only this many bytes once
  std::uint32_t report_rx_extra = 0;    // status queries report this many bytes more than queued

  std::uint64_t opens = 0, closes = 0, status_queries = 0, reads = 0, writes = 0;
  std::vector<Bytes> written;

  std::uint32_t open() override;
  std::uint32_t get_status(QueueStatus& out) override;
  std::uint32_t read(std::uint8_t* dst, std::uint32_t count, std::uint32_t& got) override;
  std::uint32_t write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) override;
  std::uint32_t close() override;

  std::size_t queued() const { return rx_.size(); }

 private:
  struct Pending {
    std::uint64_t at_query;
    Bytes bytes;
  };
  std::deque<Pending> pending_;
  std::deque<std::uint8_t> rx_;
};

}  // namespace vem::test
