#pragma once
// A Driver over a device that is read in gulps (a tty, libftdi): a receive queue of its own that
// every status query tops up, reads served from the queue, and waits that sleep in the device
// (poll(2), a USB transfer) instead of spinning. A backend supplies fill() and write().

#include <cstdint>
#include <string>

#include "backends/rx_queue.h"
#include "link/driver.h"

namespace vem {

class QueuedDriver : public Driver {
 public:
  explicit QueuedDriver(int read_timeout_ms) : read_timeout_ms_(read_timeout_ms) {}

  std::uint32_t get_status(QueueStatus& out) override;
  // Waits for the missing bytes, giving up after read_timeout_ms of silence with io_error (the
  // bytes that did arrive are handed out all the same).
  std::uint32_t read(std::uint8_t* dst, std::uint32_t count, std::uint32_t& got) override;
  // Waits until `want` bytes are queued or the time of max_queries x kQueryNanos (rounded up to
  // whole ms) has passed; returns the queries that time stands for (max_queries when it ran out,
  // or when the device failed).
  std::uint64_t await_status(std::uint32_t want, std::uint64_t max_queries, QueueStatus& out,
                             std::uint32_t& last_status) override;
  Reason last_error() const override { return error_; }
  bool outlives_program() const override { return true; }

 private:
  std::uint32_t first_query(QueueStatus& out);

 protected:
  // Waits up to timeout_ms (0: not at all) for bytes from the device and adds all that came to
  // the queue; returns as soon as some came. Returns ok, or a failure status after fail().
  virtual std::uint32_t fill(int timeout_ms) = 0;
  // fill(0) as the first query of a wait: one that finds too little is followed by fill() with a
  // timeout, which notices a hang-up itself, so a backend may leave its own check out here.
  virtual std::uint32_t fill_before_wait() { return fill(0); }
  virtual bool is_open() const = 0;

  std::uint32_t fail(std::uint32_t status, Reason why);

  RxQueue rx_;
  int read_timeout_ms_;

 private:
  Reason error_;
};

}  // namespace vem
