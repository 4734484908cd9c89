/*
 * Plays the device's side of the driver interface from a script. Bytes given to send() wait in
 * pending_ with the number of the status query that reveals them; get_status() counts queries and
 * moves due pieces into rx_, from which read() takes them. Writes are recorded and handed to
 * on_write, which can script the answer.
 */
#include "support/fake_driver.h"

#include <algorithm>

namespace vem::test {

void FakeDriver::send(const Bytes& bytes, std::uint64_t after_queries, std::size_t piece) {
  if (piece == 0) piece = std::max<std::size_t>(bytes.size(), 1);
  // With 5 queries counted so far and after_queries 0, `at` is 6, the very next query; 10 bytes in
  // pieces of 4 then arrive at queries 6, 7 and 8.
  std::uint64_t at = status_queries + after_queries + 1;
  for (std::size_t i = 0; i < bytes.size(); i += piece, ++at)
    pending_.push_back({at, Bytes(bytes.begin() + static_cast<long>(i),
                                  bytes.begin() + static_cast<long>(std::min(bytes.size(), i + piece)))});
}

std::uint32_t FakeDriver::open() {
  ++opens;
  return open_status;
}

std::uint32_t FakeDriver::close() {
  ++closes;
  return status::ok;
}

std::uint32_t FakeDriver::get_status(QueueStatus& out) {
  ++status_queries;
  // Only the front is tested, so pieces arrive in the order they were scripted, even if a later
  // one was due earlier.
  while (!pending_.empty() && pending_.front().at_query <= status_queries) {
    rx_.insert(rx_.end(), pending_.front().bytes.begin(), pending_.front().bytes.end());
    pending_.pop_front();
  }
  out.rx = static_cast<std::uint32_t>(rx_.size()) + report_rx_extra;
  out.tx = 0;
  return open_status == status::ok ? status::ok : status::invalid_handle;
}

std::uint32_t FakeDriver::read(std::uint8_t* dst, std::uint32_t count, std::uint32_t& got) {
  ++reads;
  got = 0;
  if (open_status != status::ok) return status::invalid_handle;
  // A read that asks for more than has arrived takes the scripted rest, then times out.
  while (rx_.size() < count && !pending_.empty()) {
    rx_.insert(rx_.end(), pending_.front().bytes.begin(), pending_.front().bytes.end());
    pending_.pop_front();
  }
  while (got < count && !rx_.empty()) {
    dst[got++] = rx_.front();
    rx_.pop_front();
  }
  return got == count ? status::ok : status::io_error;
}

std::uint32_t FakeDriver::write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) {
  ++writes;
  put = 0;
  // The counter already includes this call. A failed write leaves `put` at 0, is not recorded and
  // does not reach on_write.
  if (open_status != status::ok || writes == fail_write_at) return open_status ? status::invalid_handle : status::io_error;
  put = count;
  if (short_first_write && count > 8) {
    put = std::min(count, short_first_write);
    short_first_write = 0;
  }
  written.emplace_back(src, src + put);
  if (on_write) on_write(written.back());
  return status::ok;
}

}  // namespace vem::test
