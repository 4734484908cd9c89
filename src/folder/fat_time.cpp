/*
 * Unpacks the bit fields and has mktime read them as local time.
 */
#include "folder/fat_time.h"

#include <algorithm>

namespace vem {

std::time_t fat_time_to_unix(std::uint16_t time, std::uint16_t date) {
  std::tm t{};
  // Date 0x5821 holds 44, 1 and 1: 1 January 2024.
  t.tm_year = 80 + (date >> 9);
  t.tm_mon = std::max(1, (date >> 5) & 0x0F) - 1;
  t.tm_mday = std::max(1, date & 0x1F);
  t.tm_hour = time >> 11;
  t.tm_min = (time >> 5) & 0x3F;
  t.tm_sec = (time & 0x1F) * 2;
  t.tm_isdst = -1;  // the local rule of that day
  return std::mktime(&t);
}

}  // namespace vem
