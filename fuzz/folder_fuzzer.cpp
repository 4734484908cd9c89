// libFuzzer entry: the folder's calls on a card image made of the input (folder_script.h).

#include <cstdint>

#include "folder_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vem::fuzz::run_folder_script(data, size);
  return 0;
}
