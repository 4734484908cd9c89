#pragma once
// The PC's local date and time of day, read through a replaceable clock so that what an
// operation stamps (a label entry's time, a volume serial number, a new directory's time) can
// be fixed in tests.

#include <ctime>
#include <functional>

namespace vem {

using Clock = std::function<std::tm()>;

// The system's local time now.
std::tm local_now();

// A local date and time from its fields (month 1..12, as written on a calendar).
std::tm local_time(int year, int month, int day, int hour, int minute, int second);

}  // namespace vem
