// Copies through vememu on a pseudo-terminal with the tty backend, by the buttons: one 64 MiB
// file and 200 files of 64 KiB, recorder to PC (">") and PC to recorder ("<"). Prints the rate
// of each beside the raw rate of a pseudo-terminal measured in the same run, and the sector
// requests per MiB.   copy_bench [DIR]   (default: the temp folder)

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/pty_emu.h"
#include "model/state.h"
#include "bench_support.h"
#include "support/volume_session.h"
#include "backends/tty_driver.h"
#include "support/mtools.h"
#include "support/request_log.h"

namespace {

namespace fs = std::filesystem;
using namespace vem::bench;

constexpr double kMB = 1e6;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr std::size_t kBig = 64u << 20;
constexpr int kSmallCount = 200;
constexpr std::size_t kSmall = 64u << 10;

struct Figures {
  double seconds = 0;
  std::uint64_t requests = 0;
  bool ok = false;
};

void print(const char* what, std::size_t bytes, const Figures& f, double raw) {
  const double rate = bytes / f.seconds;
  std::printf("%-30s %8.2f MB/s  %5.2f of raw  %7.1f sector requests/MiB%s\n", what, rate / kMB, rate / raw,
              f.requests / (bytes / kMiB), f.ok ? "" : "  FAILED");
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  std::string dir = (base / "vem-copy-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  dir += "/";
  const std::string pc_out = dir + "pc_out/", pc_in = dir + "pc_in/";
  fs::create_directories(pc_out);
  fs::create_directories(pc_in);

  // The volume: 195 MiB, clusters of 4 KiB, holding the files ">" reads and room for "<".
  vem::test::ToolVolume image(dir + "card.img", 400000, 8);
  if (!image.mkdir("BIG") || !image.mkdir("SMALL")) return 1;
  vem::test::make_pc_file(pc_in + "Big.bin", kBig, 1);
  if (!image.put_file(pc_in + "Big.bin", "BIG/Big.bin")) return 1;
  std::vector<std::string> small, small_paths;
  for (int i = 0; i < kSmallCount; ++i) {
    // Long names whose 8.3 aliases differ ("N1000NAG.BIN"): numeric tails are not what is measured.
    small.push_back("N" + std::to_string(1000 + i) + " nagranie.bin");
    small_paths.push_back(pc_in + small.back());
    vem::test::make_pc_file(small_paths.back(), kSmall, static_cast<unsigned>(i + 2));
  }
  if (!image.put_files(small_paths, "SMALL")) return 1;
  std::FILE* marker = std::fopen((pc_out + "marker").c_str(), "w");
  if (marker) std::fclose(marker);

  const double raw = raw_pty_rate(kBig);
  vem::test::Vememu emu({"--card", image.image()});
  auto counting = std::make_unique<vem::test::LoggingDriver>(std::make_unique<vem::TtyDriver>(emu.path()));
  vem::test::LoggingDriver& driver = *counting;
  vem::test::VolumeSession vs(std::move(counting));
  if (emu.path().empty() || !vs.mount()) {
    std::fprintf(stderr, "copy_bench: no volume through vememu\n");
    return 1;
  }
  vs.open_pc_files({pc_out + "marker"});  // ">" writes into pc_out

  auto timed = [&](auto&& press) {
    Figures f;
    const std::uint64_t r0 = driver.requests.size();
    const auto t0 = Clock::now();
    f.ok = press();
    f.seconds = seconds_since(t0);
    f.requests = driver.requests.size() - r0;
    return f;
  };

  std::printf("copies through vememu on a pseudo-terminal, tty backend, clusters of %u KiB\n",
              image.sec_per_clus() / 2);
  std::printf("%-30s %8.2f MB/s\n", "raw pseudo-terminal", raw / kMB);
  const Figures get_big = timed([&] {
    if (!vs.enter("BIG")) return false;
    vs.select_rec({"Big.bin"});
    vs.copy_to_pc();
    return vs.s().copy_to_pc().report().copied == 1;
  });
  print("> one file of 64 MiB", kBig, get_big, raw);
  const Figures get_small = timed([&] {
    if (!vs.enter("..") || !vs.enter("SMALL")) return false;
    vs.select_rec(small);
    vs.copy_to_pc();
    return vs.s().copy_to_pc().report().copied == kSmallCount;
  });
  print("> 200 files of 64 KiB", kSmall * kSmallCount, get_small, raw);

  // "<" into the root. Open Files in pc_in chooses the files, a click in the PC list counts them.
  if (!vs.enter("..")) return 1;
  const Figures put_big = timed([&] {
    vs.open_pc_files({pc_in + "Big.bin"});
    vs.select_pc();
    vs.copy_to_rec();
    return vs.s().copy_to_rec().report().copied == 1;
  });
  print("< one file of 64 MiB", kBig, put_big, raw);
  const Figures put_small = timed([&] {
    vs.open_pc_files(small_paths);
    vs.select_pc();
    vs.copy_to_rec();
    return vs.s().copy_to_rec().report().copied == kSmallCount;
  });
  print("< 200 files of 64 KiB", kSmall * kSmallCount, put_small, raw);

  fs::remove_all(dir);
  return get_big.ok && get_small.ok && put_big.ok && put_small.ok ? 0 : 1;
}
