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

}  // namespace vem
