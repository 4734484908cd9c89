#pragma once
// The packed time and date of a directory entry as a point in time. FAT keeps local times in
// 2-second steps.

#include <cstdint>
#include <ctime>

namespace vem {

// A field out of its range (month 0, day 0) is taken as its lowest value, so that a volume made
// elsewhere still gives a time near the one it meant.
std::time_t fat_time_to_unix(std::uint16_t time, std::uint16_t date);

}  // namespace vem
