#pragma once
// A driver in front of another that notes every sector request passing through it (read or
// write, first sector, count) and the bytes the host sent: the write logs the write-back tests
// compare and the figures of the benchmarks.

#include <cstdint>
#include <memory>
#include <vector>

#include "link/driver.h"

namespace vem::test {

struct SectorRequest {
  char op;  // 'r' or 'w'
  std::uint32_t lba;
  std::uint32_t count;
  bool operator==(const SectorRequest&) const = default;
};

class LoggingDriver : public Driver {
 public:
  explicit LoggingDriver(std::unique_ptr<Driver> inner) : inner_(std::move(inner)) {}
  std::uint32_t open() override { return inner_->open(); }
  std::uint32_t get_status(QueueStatus& out) override { return inner_->get_status(out); }
  std::uint32_t read(std::uint8_t* dst, std::uint32_t count, std::uint32_t& got) override {
    return inner_->read(dst, count, got);
  }
  std::uint32_t write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) override;
  std::uint32_t close() override { return inner_->close(); }
  std::uint64_t await_status(std::uint32_t want, std::uint64_t max_queries, QueueStatus& out,
                             std::uint32_t& last_status) override {
    return inner_->await_status(want, max_queries, out, last_status);
  }
  vem::Reason last_error() const override { return inner_->last_error(); }

  Driver& inner() { return *inner_; }

  std::vector<SectorRequest> requests;
  std::uint64_t bytes_sent = 0;

 private:
  std::unique_ptr<Driver> inner_;
};

}  // namespace vem::test
