/*
 * Waits for queued bytes by repeated status queries; a bound of zero makes none and leaves both
 * outputs untouched.
 */
#include "link/driver.h"

namespace vem {

std::uint64_t Driver::await_status(std::uint32_t want, std::uint64_t max_queries, QueueStatus& out,
                                   std::uint32_t& last_status) {
  std::uint64_t made = 0;
  while (made < max_queries) {
    last_status = get_status(out);
    ++made;
    if (out.rx >= want) break;
  }
  return made;
}

}  // namespace vem
