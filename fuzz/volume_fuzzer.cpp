// libFuzzer entry: the program on a card image made of the input (volume_script.h).

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "volume_script.h"

namespace {

// A folder of its own under TMPDIR for the PC side, removed when the process ends normally.
const vem::fuzz::PcSide& pc_side() {
  static const std::string work = [] {
    std::string t = (std::filesystem::temp_directory_path() / "vem-fuzz-XXXXXX").string();
    if (!::mkdtemp(t.data())) abort();
    return t;
  }();
  static const vem::fuzz::PcSide pc(work);
  static const int cleanup = std::atexit([] { std::filesystem::remove_all(work); });
  (void)cleanup;
  return pc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vem::fuzz::run_volume_script(data, size, pc_side());
  return 0;
}
