/*
 * Builds std::tm values from the system clock or from calendar fields; tm counts years from 1900
 * and months from 0.
 */
#include "base/clock.h"

namespace vem {

std::tm local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

std::tm local_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;  // let mktime decide
  return t;
}

}  // namespace vem
