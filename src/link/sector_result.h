#pragma once
// How one sector transfer ended, with its reason: the link's own, or the volume's. The
// latches (Sec_error, Link_error, Fs_error) are set exactly as before; this tells the caller what
// its own call did, so that it need not compare latches before and after.

#include <cstdint>
#include <utility>

#include "model/reason.h"

namespace vem {

struct SectorResult {
  enum class End : std::uint8_t {
    done,         // every sector asked for moved, or there was nothing to move
    refused,      // nothing written: the range or the volume's state forbade it
    not_ready,    // the recorder answered NOT_RDY: the drive took nothing
    link_failed,  // the link failed or a wrong reply came; after a write, what landed is unknown
    stopped,      // the reader ended a read between two chunks (ABORT); the sectors before came whole
  };
  End end = End::done;
  std::uint32_t sectors = 0;  // sectors the recorder confirmed before it stopped
  Reason why;                 // empty while done

  bool ok() const { return end == End::done; }
  explicit operator bool() const { return ok(); }
  // The drive took nothing for sure (refused or not ready), as opposed to a link failure.
  bool nothing_written() const { return end == End::refused || end == End::not_ready; }

  static SectorResult failed(End end, Reason why, std::uint32_t sectors = 0) {
    return {end, sectors, std::move(why)};
  }
};

}  // namespace vem
