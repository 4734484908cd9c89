#pragma once
// Where a new partition or a quick format stopped. The plain words go into the press's Outcome;
// this kind lets the command line choose its advice (answer Yes, ask for another size) without
// reading a text.

#include <string>

#include "model/state.h"

namespace vem {

enum class DiskStop {
  none,           // done, and mounted again
  refused,        // nothing written: a message said why, or a read before the first write failed
  not_confirmed,  // nothing written: a question was answered No
  no_room,        // nothing written: no place for a partition of the smallest size
  size_stop,      // nothing written: the size dialog ended with STOP, or was closed
  incomplete,     // a write failed, or the mount after it did not complete: the drive may hold part of it
};

// Why a checked write of `what` failed, from the latches it leaves behind.
inline std::string write_failure(const State& st, const std::string& what) {
  const char* why = st.sec.Sec_error     ? "the recorder reported the drive not ready"
                    : st.link.Link_error ? "the link failed"
                                         : "the range was refused";
  return what + " was not written: " + why;
}

}  // namespace vem
