#pragma once
// Where a new partition or a quick format stopped. The plain words go into the press's Outcome;
// this kind lets the command line choose its advice (answer Yes, ask for another size) without
// reading a text.

#include <string>

#include "link/sector_result.h"

namespace vem {

enum class DiskStop {
  none,           // done, and mounted again
  refused,        // nothing written: a message said why, or a read before the first write failed
  not_confirmed,  // nothing written: a question was answered No
  no_room,        // nothing written: no place for a partition of the smallest size
  size_stop,      // nothing written: the size dialog ended with STOP, or was closed
  incomplete,     // a write failed, or the mount after it did not complete: the drive may hold part of it
};

// Why the checked write of `what` failed, from how it ended.
inline std::string write_failure(const SectorResult& result, const std::string& what) {
  const char* why = result.end == SectorResult::End::not_ready     ? "the recorder reported the drive not ready"
                    : result.end == SectorResult::End::link_failed ? "the link failed"
                                                                   : "the range was refused";
  return what + " was not written: " + why;
}

}  // namespace vem
