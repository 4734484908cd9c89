// Names that share a long start against plain 8.3 names, in process: COUNT files put into a
// subdirectory by "<", once with names whose aliases all begin alike (each new one counts past
// the ones before it, then takes a "~N" tail), once with plain 8.3 names. Prints both times and
// their ratio beside the target (at most 3), best of 3 each.   alias_bench [DIR] [COUNT]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "support/mtools.h"
#include "support/tools.h"
#include "support/volume_session.h"

namespace {

namespace fs = std::filesystem;
using namespace vem::bench;

// Seconds "<" takes to put these files into the subdirectory `sub` of a fresh volume.
double put_seconds(const std::string& dir, const std::string& sub, const std::vector<std::string>& paths, bool& ok) {
  vem::test::ToolVolume vol(dir + sub + ".img", 200000, 4);  // made afresh each time
  vem::test::VolumeSession vs(vol.image());
  if (!vol.mkdir(sub) || !vs.mount() || !vs.enter(sub)) {
    ok = false;
    return 0;
  }
  vs.open_pc_files(paths);
  vs.select_pc();
  const auto t0 = Clock::now();
  vs.copy_to_rec();
  const double t = seconds_since(t0);
  const int copied = vs.s().copy_to_rec().report().copied;
  if (copied != static_cast<int>(paths.size())) {
    std::fprintf(stderr, "%s: %d of %zu files copied\n", sub.c_str(), copied, paths.size());
    ok = false;
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const int count = argc > 2 ? std::atoi(argv[2]) : 1000;
  std::string dir = (base / "vem-alias-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  dir += "/";
  fs::create_directories(dir + "shared");
  fs::create_directories(dir + "plain");
  std::vector<std::string> shared, plain;
  for (int i = 0; i < count; ++i) {
    shared.push_back(dir + "shared/Nagranie z dnia 2024 nr " + std::to_string(10000 + i) + ".wav");
    plain.push_back(dir + "plain/N" + std::to_string(1000000 + i) + ".WAV");
    vem::test::make_pc_file(shared.back(), 100, static_cast<unsigned>(i + 1));
    vem::test::make_pc_file(plain.back(), 100, static_cast<unsigned>(i + 1));
  }
  bool ok = true;
  double t_plain = 1e9, t_shared = 1e9;
  for (int run = 0; run < 3; ++run) {  // best of 3 each, taken in turns
    t_plain = std::min(t_plain, put_seconds(dir, "PLAIN", plain, ok));
    t_shared = std::min(t_shared, put_seconds(dir, "SHARED", shared, ok));
  }
  std::printf("put %d files of 100 B in process, clusters of 2 KiB, best of 3\n", count);
  std::printf("  plain 8.3 names              %8.3f s\n", t_plain);
  std::printf("  names sharing a long start   %8.3f s\n", t_shared);
  std::printf("  ratio %.2f (target <= 3)%s\n", t_shared / t_plain, ok ? "" : "  FAILED");
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
