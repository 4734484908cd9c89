// Runs a fuzz script (replay_run.h: the volume's or the folder's, by the program it is linked
// into) once on each file given (the kept inputs), without libFuzzer, so that a build with any
// compiler checks them; then once more on each, in the reverse order, and fails when a second run
// sent the recorder other commands than the first: the runs share one program put back to its
// start in between, and what an input does must not depend on what ran before.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "replay_run.h"

namespace {

bool read_whole(const char* path, std::vector<std::uint8_t>& bytes) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return false;
  bytes.resize(static_cast<std::size_t>(f.tellg()));
  f.seekg(0);
  // In one read: a byte at a time through an instrumented iterator costs more than the run.
  return static_cast<bool>(f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())));
}

}  // namespace

int main(int argc, char** argv) {
  using vem::fuzz::RunTrace;
  std::vector<std::vector<std::uint8_t>> inputs(static_cast<std::size_t>(argc > 1 ? argc - 1 : 0));
  std::vector<RunTrace> first(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (!read_whole(argv[i + 1], inputs[i])) {
      std::fprintf(stderr, "%s: cannot read\n", argv[i + 1]);
      return 2;
    }
    first[i] = vem::fuzz::replay_run(inputs[i].data(), inputs[i].size());
    std::printf("%s: ok (%u sector writes)\n", argv[i + 1], first[i].writes);
  }
  int status = 0;
  for (std::size_t i = inputs.size(); i-- > 0;) {
    const RunTrace again = vem::fuzz::replay_run(inputs[i].data(), inputs[i].size());
    if (!(again == first[i])) {
      std::fprintf(stderr, "%s: a second run went otherwise (%u sector writes, then %u)\n", argv[i + 1], first[i].writes,
                   again.writes);
      status = 1;
    }
  }
  return status;
}
