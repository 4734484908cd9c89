/*
 * Links the replay program to the volume script, on PC folders shared by its runs.
 */
#include "replay_run.h"
#include "volume_script.h"

namespace vem::fuzz {

RunTrace replay_run(const std::uint8_t* data, std::size_t size) { return run_volume_script(data, size, temp_pc_side()); }

}  // namespace vem::fuzz
