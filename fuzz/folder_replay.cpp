/*
 * Binds the common replay_run entry point to the folder's call script.
 */
#include "folder_script.h"
#include "replay_run.h"

namespace vem::fuzz {

RunTrace replay_run(const std::uint8_t* data, std::size_t size) { return run_folder_script(data, size); }

}  // namespace vem::fuzz
