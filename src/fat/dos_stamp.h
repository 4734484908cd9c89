#pragma once
// The packed time and date words of directory entries: time = hour * 2048 + minute * 32 +
// second / 2, date = (year - 1980) * 512 + month * 32 + day, each kept modulo 65536.

#include <cstdint>

#include "app/clock.h"

namespace vem {

std::uint32_t dos_time_of(const LocalTime& t);
std::uint32_t dos_date_of(const LocalTime& t);

}  // namespace vem
