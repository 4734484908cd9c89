#pragma once
// The run a replay program makes of each kept input: volume_replay.cpp or folder_replay.cpp.

#include <cstddef>
#include <cstdint>

#include "fuzz_card.h"

namespace vem::fuzz {

RunTrace replay_run(const std::uint8_t* data, std::size_t size);

}  // namespace vem::fuzz
