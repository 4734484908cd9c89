#pragma once
// The PC's local date and time of day, read through a replaceable clock so that what an
// operation stamps (a label entry's time, a volume serial number) can be fixed in tests.

#include <functional>

namespace vem {

struct LocalTime {
  int year = 1980, month = 1, day = 1;  // full year, 1..12, 1..31
  int hour = 0, minute = 0, second = 0;
};

using Clock = std::function<LocalTime()>;

// The system's local time now.
LocalTime local_now();

}  // namespace vem
