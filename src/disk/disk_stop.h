#pragma once
// Where a new partition or a quick format stopped. The reason goes into the press's Outcome;
// this kind lets the command line choose its advice (answer Yes, ask for another size) without
// reading a text.

#include "link/sector_result.h"
#include "model/reason.h"

namespace vem {

enum class DiskStop {
  none,           // done, and mounted again
  refused,        // nothing written: a message said why, or a read before the first write failed
  not_confirmed,  // nothing written: a question was answered No
  no_room,        // nothing written: no place for a partition of the smallest size
  size_stop,      // nothing written: the size dialog ended with STOP, or was closed
  incomplete,     // a write failed, or the mount after it did not complete: the drive may hold part of it
};

// Why the checked write of `what` (table_not_written, fat_not_written, ...) failed, with how it
// ended as the cause.
inline Reason write_failure(const SectorResult& result, Why what) {
  const Why how = result.end == SectorResult::End::not_ready     ? Why::write_not_ready
                  : result.end == SectorResult::End::link_failed ? Why::write_link_failed
                                                                 : Why::write_refused;
  return Reason(what, {}, Reason(how));
}

// The cause of a failed read: the link's own reason, or read_failed where it gave none.
inline Reason read_cause(Reason link) { return link.empty() ? Reason(Why::read_failed) : std::move(link); }

}  // namespace vem
