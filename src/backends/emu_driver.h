#pragma once
// The emu backend: the recorder emulator in this process, as a Driver.
//
// Synchronous: a write feeds the model and its replies wait in an outbox; status queries and
// reads move them into the receive queue. Time is virtual: a status query stands for kQueryNanos,
// a read waits (instantly) until the bytes it needs fall due, and a wait that nothing can end
// is accounted at once: a silent recorder costs no real time.

#include <memory>
#include <string>
#include <vector>

#include "emu/outbox.h"
#include "emu/recorder.h"
#include "backends/rx_queue.h"
#include "link/driver.h"

namespace vem {

struct EmuConfig {
  emu::RecorderConfig recorder;
  std::size_t chunk = 0;        // replies reach the queue in pieces of this many bytes, one per status query
  std::size_t short_write = 0;  // a write takes at most this many bytes
  emu::LinkShape shape;         // pace and latency of both directions (virtual time)
};

class EmuDriver : public Driver {
 public:
  explicit EmuDriver(EmuConfig cfg) : cfg_(std::move(cfg)), outbox_(cfg_.shape), inbound_(cfg_.shape) {}

  std::uint32_t open() override;
  std::uint32_t get_status(QueueStatus& out) override;
  std::uint32_t read(std::uint8_t* dst, std::uint32_t count, std::uint32_t& got) override;
  std::uint32_t write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) override;
  std::uint32_t close() override;
  std::uint64_t await_status(std::uint32_t want, std::uint64_t max_queries, QueueStatus& out,
                             std::uint32_t& last_status) override;
  Reason last_error() const override { return error_; }

  // What a new EmuDriver on the same images would be once open, with these faults: the recorder
  // restarted, nothing queued either way, virtual time 0. The images stay open (a run after it
  // sees whatever they hold by then).
  void restart(const emu::Faults& faults);

  // The model (its RAM and drives), kept from the first open() on, across close() and open().
  emu::Recorder* recorder() { return rec_.get(); }
  // Virtual time spent in status queries and waits, in nanoseconds.
  double elapsed_ns() const { return now_ns_; }

 private:
  std::uint32_t usable();
  std::int64_t now() const { return static_cast<std::int64_t>(now_ns_); }
  // Moves due bytes into the receive queue: one piece, or all that are due.
  void release(bool all);
  std::uint32_t fail(std::uint32_t status, Reason why);

  EmuConfig cfg_;
  std::unique_ptr<emu::Recorder> rec_;
  bool open_ = false;
  emu::Outbox outbox_;   // the recorder's replies on their way to the host
  emu::Outbox inbound_;  // paces the host's writes on their way to the recorder
  RxQueue rx_;
  std::vector<emu::Reply> replies_;
  double now_ns_ = 0;
  Reason error_;
};

}  // namespace vem
