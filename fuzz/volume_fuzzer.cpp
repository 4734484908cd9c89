// libFuzzer entry: the program on a card image made of the input (volume_script.h).

#include <cstdint>

#include "volume_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vem::fuzz::run_volume_script(data, size, vem::fuzz::temp_pc_side());
  return 0;
}
