/*
 * Serves status queries, reads and waits from rx_, which the backend's fill() tops up from the
 * device. Time is real here: waits sleep inside fill() against a steady clock, and await_status()
 * converts the time spent back into a number of queries.
 */
#include "backends/queued_driver.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vem {

namespace {

using Clock = std::chrono::steady_clock;

double ns_since(Clock::time_point t) { return std::chrono::duration<double, std::nano>(Clock::now() - t).count(); }

// Whole milliseconds, rounded up, so that a wait never ends short of its time.
int ms_ceil(double ns) { return static_cast<int>(std::min(std::ceil(ns / 1e6), 2e9)); }

}  // namespace

std::uint32_t QueuedDriver::fail(std::uint32_t status, Reason why) {
  error_ = std::move(why);
  return status;
}

std::uint32_t QueuedDriver::get_status(QueueStatus& out) {
  out = {};
  if (!is_open()) return fail(status::invalid_handle, Reason(Why::device_not_open));
  // Bytes already queued are counted even when fill() fails, so out.rx is valid beside a failure
  // status.
  const std::uint32_t st = fill(0);
  out.rx = static_cast<std::uint32_t>(rx_.size());
  return st;
}

std::uint32_t QueuedDriver::read(std::uint8_t* dst, std::uint32_t count, std::uint32_t& got) {
  got = 0;
  if (!is_open()) return fail(status::invalid_handle, Reason(Why::device_not_open));
  auto last_arrival = Clock::now();
  std::uint32_t st = status::ok;
  while (rx_.size() < count && st == status::ok) {
    // The limit is on silence, not on the whole read: each arrival restarts it. Elapsed time
    // rounds up, so 10.2 ms of a 50 ms limit leaves 39.
    const int left = read_timeout_ms_ - ms_ceil(ns_since(last_arrival));
    if (left <= 0) break;
    const std::size_t before = rx_.size();
    st = fill(left);
    if (rx_.size() > before) last_arrival = Clock::now();
  }
  // Taken before the status is looked at, so bytes that came ahead of a failure still reach the
  // caller.
  got = static_cast<std::uint32_t>(rx_.take(dst, count));
  if (st != status::ok) return st;
  if (got < count)
    return fail(status::io_error, Reason(Why::read_timed_out, {number(got), number(count)}));
  return status::ok;
}

std::uint32_t QueuedDriver::first_query(QueueStatus& out) {
  out = {};
  const std::uint32_t st = fill_before_wait();
  out.rx = static_cast<std::uint32_t>(rx_.size());
  return st;
}

std::uint64_t QueuedDriver::await_status(std::uint32_t want, std::uint64_t max_queries, QueueStatus& out,
                                         std::uint32_t& last_status) {
  if (max_queries == 0) return 0;
  const auto start = Clock::now();
  // fill() takes whole milliseconds, so even a budget of a fraction of one becomes 1 ms.
  const double budget_ns = 1e6 * ms_ceil(static_cast<double>(max_queries) * kQueryNanos);
  last_status = is_open() ? first_query(out) : get_status(out);  // a closed device: get_status says why
  if (last_status == status::ok && out.rx >= want) return 1;  // the first query found them
  while (last_status == status::ok && out.rx < want) {
    const double left_ns = budget_ns - ns_since(start);
    if (left_ns <= 0) return max_queries;
    last_status = fill(ms_ceil(left_ns));
    out.rx = static_cast<std::uint32_t>(rx_.size());
  }
  if (last_status != status::ok) return max_queries;
  // Having waited counts as at least 2 queries, since 1 means the first found enough. Time worth
  // 2.4 queries gives 3, and the result is capped at max_queries.
  const double queries = std::max(2.0, std::ceil(ns_since(start) / kQueryNanos));
  return std::min(max_queries, static_cast<std::uint64_t>(queries));
}

}  // namespace vem
