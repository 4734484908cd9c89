#pragma once
// One run of the mounted folder's calls on a card image given as bytes (the card as fuzz_card.h
// makes it): the mount, then a sequence of creates, writes at offsets, truncations, renames,
// unlinks, mkdirs, rmdirs, syncs and closes that bytes 0..434 of the first sector name, under the
// link fault bytes 436..438 choose; then the card mounted again on a sound link and judged. Every
// call that said it succeeded must show after the mount, with the bytes written; one that failed
// by a refusal must have left what was there; only a call the link failed (EIO) or that ran out
// of room (ENOSPC) may leave its paths either way, and new names beside them. The volume must
// keep what held on it before: no two live entries on one cluster, no live entry behind a
// directory's end mark, and after a run no call of which failed, FAT 2 equal to FAT 1.
// A finding stops the run (abort), with what differed on stderr.

#include <cstddef>
#include <cstdint>

#include "fuzz_card.h"

namespace vem::fuzz {

RunTrace run_folder_script(const std::uint8_t* data, std::size_t size);

}  // namespace vem::fuzz
