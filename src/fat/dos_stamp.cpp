/*
 * Packs a LocalTime into 16-bit words without checking the ranges of its fields.
 */
#include "fat/dos_stamp.h"

namespace vem {

// Odd seconds are lost: 13:45:31 gives 26624 + 1440 + 15 = 28079.
std::uint32_t dos_time_of(const LocalTime& t) {
  return static_cast<std::uint32_t>(t.hour * 2048 + t.minute * 32 + t.second / 2) & 0xFFFF;
}

std::uint32_t dos_date_of(const LocalTime& t) {
  return static_cast<std::uint32_t>((t.year - 1980) * 512 + t.month * 32 + t.day) & 0xFFFF;
}

}  // namespace vem
