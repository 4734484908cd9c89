#pragma once
// The Driver port: the five calls the link relies on (open, status query, read, write, close),
// with the semantics of the recorder's USB driver: every call returns a status, 0 = success;
// the status query tells how many bytes wait in the receive queue; a read of no more bytes than
// are queued returns at once, a longer one returns once they have arrived (bounded here, see
// kReadTimeoutMs).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/reason.h"

namespace vem {

namespace status {
constexpr std::uint32_t ok = 0;
constexpr std::uint32_t invalid_handle = 1;  // the device is not open
constexpr std::uint32_t not_found = 2;       // no such device
constexpr std::uint32_t not_opened = 3;      // the device exists but could not be opened
constexpr std::uint32_t io_error = 4;        // a read or write failed or timed out
constexpr std::uint32_t disconnected = 5;    // the device went away (unplugged, hung up)
}  // namespace status

struct QueueStatus {
  std::uint32_t rx = 0;     // bytes waiting in the receive queue
  std::uint32_t tx = 0;     // bytes waiting in the transmit queue
  std::uint32_t event = 0;  // event word (kept, never tested)
};

// Time a status query stands for on the real backends. A run of status queries that keeps
// finding too little queued is a wait in poll(2) of (queries x kQueryNanos), rounded up to whole
// milliseconds: 246888999 queries (the no-reply bound of a sector request) come to 30 s, a pass
// of 32767 queries to 4 ms, a pass of 512 queries to 1 ms.
constexpr double kQueryNanos = 30e9 / 246888999.0;

// A read that asks for more bytes than have arrived gives up after this much silence.
constexpr int kReadTimeoutMs = 30000;

class Driver {
 public:
  virtual ~Driver() = default;

  virtual std::uint32_t open() = 0;
  virtual std::uint32_t get_status(QueueStatus& out) = 0;
  virtual std::uint32_t read(std::uint8_t* dst, std::uint32_t count, std::uint32_t& got) = 0;
  virtual std::uint32_t write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) = 0;
  virtual std::uint32_t close() = 0;

  // Makes up to max_queries status queries, stopping at the first that finds at least `want`
  // bytes queued; leaves the last query's result in out and its status in last_status, and
  // returns the number of queries made. This base version makes them one by one (so a counting
  // driver sees each); the real backends wait in poll(2) instead of spinning (kQueryNanos).
  virtual std::uint64_t await_status(std::uint32_t want, std::uint64_t max_queries, QueueStatus& out,
                                     std::uint32_t& last_status);

  // True for a device that keeps its state from one program to the next (a real link), so that a
  // program ended mid-exchange can leave it waiting for the rest.
  virtual bool outlives_program() const { return false; }

  // Why the last failed call failed (may be empty).
  virtual Reason last_error() const { return {}; }
};

}  // namespace vem
