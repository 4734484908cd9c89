#pragma once
// The packed time and date of a directory entry as a point in time. FAT keeps local times in
// 2-second steps.

#include <cstdint>
#include <ctime>

namespace vem {

// A field out of its range (month 0, day 0) is taken as its lowest value, so that a volume made
// elsewhere still gives a time near the one it meant.
std::time_t fat_time_to_unix(std::uint16_t time, std::uint16_t date);
// A point in time as an entry written at it keeps it: its local time packed and read back.
std::time_t as_fat_keeps(std::time_t when);

}  // namespace vem
