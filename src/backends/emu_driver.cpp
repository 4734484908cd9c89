/*
 * Plays the recorder in virtual time: every step works against now_ns_, which moves only when a
 * query, a wait or a read adds to it. write() feeds the model and queues its replies in outbox_,
 * stamped with the time the bytes reached it; release() moves the bytes that have fallen due into
 * rx_, where get_status() counts them and read() takes them. open() must succeed before any
 * transfer.
 */
#include "backends/emu_driver.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace vem {

// Keeps the reason for last_error() and hands the status back, so a caller can fail in one return.
// A later success leaves the reason in place; restart() empties it.
std::uint32_t EmuDriver::fail(std::uint32_t status, Reason why) {
  error_ = std::move(why);
  return status;
}

std::uint32_t EmuDriver::open() {
  if (open_) return status::ok;
  if (!rec_) {
    // Only a drive with create_sectors 0 must already have its image file; an empty image name
    // means no such drive.
    for (const emu::DriveConfig* d : {&cfg_.recorder.card, &cfg_.recorder.disk}) {
      if (!d->image.empty() && d->create_sectors == 0 && ::access(d->image.c_str(), F_OK) != 0)
        return fail(status::not_found, Reason(Why::no_such_image, {pc(d->image)}));
    }
    auto rec = std::make_unique<emu::Recorder>(cfg_.recorder);
    if (auto why = rec->open(); !why.empty()) return fail(status::not_opened, Reason(Why::emulator_said, {pc(why)}));
    // Stored only once its open() succeeded, so a failed attempt leaves rec_ null and the next
    // open() builds a new one.
    rec_ = std::move(rec);
  }
  open_ = true;
  return status::ok;
}

void EmuDriver::restart(const emu::Faults& faults) {
  // Kept in the configuration too, so that a recorder not built until a later open() gets the same
  // faults.
  cfg_.recorder.faults = faults;
  if (rec_) rec_->restart(faults);
  outbox_ = emu::Outbox(cfg_.shape);
  inbound_ = emu::Outbox(cfg_.shape);
  rx_.clear();
  replies_.clear();
  now_ns_ = 0;
  error_ = {};
}

std::uint32_t EmuDriver::close() {
  open_ = false;
  rx_.clear();
  outbox_.clear();
  return status::ok;
}

std::uint32_t EmuDriver::usable() {
  // This test comes first because rec_ is null until an open() has succeeded.
  if (!open_) return fail(status::invalid_handle, Reason(Why::device_not_open));
  if (rec_->link_down()) return fail(status::disconnected, Reason(Why::recorder_disconnected));
  return status::ok;
}

void EmuDriver::release(bool all) {
  do {
    const auto due = outbox_.due(now());
    if (due.empty()) return;
    // With chunk 4 and 10 bytes due, one status query moves 4 and leaves 6 for later queries;
    // chunk 0 or all empties whatever is due.
    const std::size_t n = (all || cfg_.chunk == 0) ? due.size() : std::min(due.size(), cfg_.chunk);
    rx_.append(due.data(), n);
    outbox_.consume(n);
  } while (all || cfg_.chunk == 0);
}

std::uint32_t EmuDriver::get_status(QueueStatus& out) {
  out = {};
  if (const auto st = usable(); st != status::ok) return st;
  now_ns_ += kQueryNanos;
  release(false);
  out.rx = static_cast<std::uint32_t>(rx_.size());
  return status::ok;
}

// The count returned can equal max_queries on success as well, so out.rx and last_status tell the
// outcome. With max_queries 0 neither is written.
std::uint64_t EmuDriver::await_status(std::uint32_t want, std::uint64_t max_queries, QueueStatus& out,
                                      std::uint32_t& last_status) {
  std::uint64_t made = 0;
  while (made < max_queries) {
    last_status = get_status(out);
    ++made;
    if (last_status == status::ok && out.rx >= want) break;
    // Every remaining query would find the same: account for them at once.
    if (last_status != status::ok || outbox_.pending() == 0) {
      now_ns_ += static_cast<double>(max_queries - made) * kQueryNanos;
      return max_queries;
    }
    // Skip the queries that would come before the next byte falls due.
    if (outbox_.due(now()).empty()) {
      const double wait = static_cast<double>(outbox_.due_at_ns() - now());
      // Stops one query short of the due time: a byte 2.5 queries away gives 2 idle ones, and the
      // next pass makes the third, which finds it.
      const auto idle = std::min<std::uint64_t>(max_queries - made, static_cast<std::uint64_t>(std::max(0.0, std::ceil(wait / kQueryNanos) - 1)));
      now_ns_ += static_cast<double>(idle) * kQueryNanos;
      made += idle;
    }
  }
  return made;
}

std::uint32_t EmuDriver::read(std::uint8_t* dst, std::uint32_t count, std::uint32_t& got) {
  got = 0;
  if (const auto st = usable(); st != status::ok) return st;
  if (rx_.size() < count) release(true);
  while (rx_.size() < count && outbox_.pending() > 0) {
    // Jumps to when the missing bytes fall due; max keeps the clock from running backwards.
    now_ns_ = std::max(now_ns_, static_cast<double>(outbox_.due_at_ns(count - rx_.size())));
    release(true);
  }
  // A short read still hands out what came, with got saying how much, before it is charged the
  // whole timeout and fails.
  got = static_cast<std::uint32_t>(rx_.take(dst, count));
  if (got < count) {
    now_ns_ += kReadTimeoutMs * 1e6;
    return fail(status::io_error, Reason(Why::read_timed_out, {number(got), number(count)}));
  }
  return status::ok;
}

std::uint32_t EmuDriver::write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) {
  put = 0;
  if (const auto st = usable(); st != status::ok) return st;
  // A shortened write still returns ok; put tells the caller how many bytes were taken.
  const std::uint32_t n = cfg_.short_write ? std::min<std::uint32_t>(count, static_cast<std::uint32_t>(cfg_.short_write)) : count;
  // The recorder answers once the bytes have crossed the paced link to it.
  const std::int64_t arrived = inbound_.account(n, now());
  replies_.clear();
  rec_->feed({src, n}, replies_);
  for (auto& r : replies_) outbox_.push(std::move(r), arrived);
  put = n;
  return status::ok;
}

}  // namespace vem
