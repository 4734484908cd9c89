/*
 * Unpacks FAT's packed local time through mktime, and finds what an entry would keep of a time by
 * packing and unpacking it.
 */
#include "folder/fat_time.h"

#include <algorithm>

#include "fat/new_names.h"

namespace vem {

std::time_t fat_time_to_unix(std::uint16_t time, std::uint16_t date) {
  std::tm t{};
  t.tm_year = 80 + (date >> 9);
  // Month 0 would reach mktime as -1 and become December of the year before.
  t.tm_mon = std::max(1, (date >> 5) & 0x0F) - 1;
  t.tm_mday = std::max(1, date & 0x1F);
  t.tm_hour = time >> 11;
  t.tm_min = (time >> 5) & 0x3F;
  t.tm_sec = (time & 0x1F) * 2;
  t.tm_isdst = -1;  // the local rule of that day
  return std::mktime(&t);
}

std::time_t as_fat_keeps(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  std::uint32_t time = 0, date = 0;
  dos_stamp(local, time, date);
  return fat_time_to_unix(static_cast<std::uint16_t>(time), static_cast<std::uint16_t>(date));
}

}  // namespace vem
