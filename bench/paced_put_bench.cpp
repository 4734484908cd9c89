// "<" over vememu on a pseudo-terminal, paced at 1 MB/s with 2 ms latency: 200 files of 64 KiB
// and 100 files of 4 KiB. For each prints the fraction of the time the file data alone would
// take at the pace (the pace's time for the data / the time taken) and the bytes sent to the
// recorder per byte of file data. The fraction means what it says only where vememu paces both
// directions; where it paces its replies alone, the data sent to it goes at the pseudo-terminal's
// own speed.   paced_put_bench [DIR] [PACE_BYTES_PER_S] [LATENCY_MS] [VEMEMU]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backends/tty_driver.h"
#include "bench_support.h"
#include "support/mtools.h"
#include "support/pty_emu.h"
#include "support/request_log.h"
#include "support/tools.h"
#include "support/volume_session.h"

namespace {

namespace fs = std::filesystem;
using namespace vem::bench;

struct Load {
  const char* what;
  int count;
  std::size_t size;
  double target_fraction;
};

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const std::string pace = argc > 2 ? argv[2] : "1000000";
  const std::string latency = argc > 3 ? argv[3] : "2";
  const std::string program = argc > 4 ? argv[4] : "";  // another vememu, e.g. one that paces both ways
  std::string dir = (base / "vem-paced-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  dir += "/";

  vem::test::ToolVolume image(dir + "card.img", 200000, 8);  // clusters of 4 KiB
  vem::test::Vememu emu({"--card", image.image(), "--pace", pace, "--latency-ms", latency}, program);
  auto logging = std::make_unique<vem::test::LoggingDriver>(std::make_unique<vem::TtyDriver>(emu.path()));
  vem::test::LoggingDriver& log = *logging;
  vem::test::VolumeSession vs(std::move(logging));
  if (emu.path().empty() || !vs.mount()) {
    std::fprintf(stderr, "paced_put_bench: no volume through vememu\n");
    return 1;
  }
  const double rate = std::atof(pace.c_str());
  std::printf("\"<\" through vememu --pace %s --latency-ms %s, tty backend, clusters of 4 KiB\n", pace.c_str(),
              latency.c_str());
  bool ok = true;
  for (const Load& load :
       {Load{"200 files of 64 KiB", 200, 64 * 1024, 0.8}, Load{"100 files of 4 KiB", 100, 4096, 0.5}}) {
    const std::string folder = dir + std::to_string(load.size) + "/";
    fs::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = 0; i < load.count; ++i) {
      // Long names whose 8.3 aliases differ: numeric tails are not what is measured.
      paths.push_back(folder + "N" + std::to_string(load.count * 100 + i) + " nagranie.wav");
      vem::test::make_pc_file(paths.back(), load.size, static_cast<unsigned>(i + 1));
    }
    vs.open_pc_files(paths);
    vs.select_pc();
    const std::uint64_t sent0 = log.bytes_sent;
    const auto t0 = Clock::now();
    vs.copy_to_rec();
    const double t = seconds_since(t0);
    const bool copied = vs.s().copy_to_rec().report().copied == load.count;
    ok = ok && copied;
    const double data = static_cast<double>(load.count) * static_cast<double>(load.size);
    const double fraction = data / rate / t;
    const double per_byte = static_cast<double>(log.bytes_sent - sent0) / data;
    std::printf("%-22s %7.3f s  pace's time %7.3f s  fraction %5.2f (target %.1f)  sent per data byte %5.2f%s\n",
                load.what, t, data / rate, fraction, load.target_fraction, per_byte, copied ? "" : "  FAILED");
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
