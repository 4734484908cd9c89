/*
 * Converts the system clock's current time to local calendar time, reentrantly.
 */
#include "app/clock.h"

namespace vem {

std::tm local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

}  // namespace vem
