// 10 MiB read out of card.img of vemctl mount --raw, against vemctl sectors read of the same
// sectors, in the same run over vememu on a pseudo-terminal paced at 1 MB/s with 2 ms latency.
// Prints the times and the folder's speed as a fraction of the sector read's (target 0.9 or more).
//   raw_read_bench [DIR] [PACE_BYTES_PER_S] [LATENCY_MS]

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "support/pty_emu.h"
#include "support/tools.h"

// Serves one generated card image through a single emulator and times two copies of its first
// 20480 sectors, one after the other on the same pseudo-terminal. The first is a vemctl run that
// ends before the second starts; the second is dd reading through a folder served by a background
// vemctl. Both outputs are then compared with the start of the image. That comparison decides the
// final exit code, while the speed ratio is only printed.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace vem::bench;
using vem::test::q;

constexpr std::size_t kSectors = 20480;  // 10 MiB
constexpr double kTarget = 0.9;

// Takes the second field of each line as the mount point and drops the rest. The match is exact,
// so the argument must be spelled as the kernel lists it.
bool mounted(const std::string& mountpoint) {
  std::ifstream in("/proc/self/mounts");
  for (std::string source, target, rest; in >> source >> target && std::getline(in, rest);)
    if (target == mountpoint) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const std::string pace = argc > 2 ? argv[2] : "1000000";
  const std::string latency = argc > 3 ? argv[3] : "2";
  std::string dir = (base / "vem-raw-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  dir += "/";
  // A card of sectors that differ from each other, larger than what is read.
  vem::test::make_pc_file(dir + "card.img", (kSectors + 4096) * 512, 1);
  vem::test::Vememu emu({"--card", dir + "card.img", "--pace", pace, "--latency-ms", latency});
  if (emu.path().empty()) {
    std::fprintf(stderr, "raw_read_bench: vememu did not start\n");
    return 1;
  }
  std::printf("10 MiB of the card's sectors through vememu --pace %s --latency-ms %s, tty backend\n", pace.c_str(),
              latency.c_str());
  char last[16];
  // The range end is inclusive and in hex: 20480 - 1 = 20479 gives 4FFF.
  std::snprintf(last, sizeof last, "%zX", kSectors - 1);
  auto t0 = Clock::now();
  const vem::test::Outcome sectors = vem::test::run(vem::test::bin("vemctl") + " --device " + q(emu.path()) +
                                                    " sectors read 0 " + last + " " + q(dir + "by_sectors.bin"));
  const double t_sectors = seconds_since(t0);
  if (sectors.code != 0) {
    std::fprintf(stderr, "raw_read_bench: vemctl sectors read failed: %s\n", sectors.output.c_str());
    return 1;
  }

  const std::string mnt = dir + "mnt";
  fs::create_directories(mnt);
  std::vector<std::string> words{vem::test::bin("vemctl"), "--device", emu.path(), "mount", "--raw", "--foreground", mnt};
  std::vector<char*> args;
  // These pointers refer into the strings of words, which must stay unchanged until the spawn.
  for (auto& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  pid_t server = -1;
  if (posix_spawn(&server, args[0], nullptr, nullptr, args.data(), environ) != 0) return 1;
  // The spawn returns before the folder is up, so this polls every 10 ms, for about 10 s at most.
  for (int i = 0; i < 1000 && !mounted(mnt); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!mounted(mnt)) {
    std::fprintf(stderr, "raw_read_bench: the folder was not mounted\n");
    return 1;
  }
  t0 = Clock::now();
  // 80 blocks of 128 KiB are 10485760 bytes, the same 20480 sectors; the count stops dd before the
  // image's extra 4096.
  const vem::test::Outcome dd = vem::test::run("dd if=" + q(mnt + "/card.img") + " of=" + q(dir + "by_folder.bin") +
                                               " bs=128K count=80 status=none");
  const double t_folder = seconds_since(t0);
  // Unmounting comes first because the wait below blocks until the server exits, and the mount
  // point lies inside the directory removed at the end.
  vem::test::run("fusermount3 -u " + q(mnt));
  waitpid(server, nullptr, 0);
  const std::string want = vem::test::slurp(dir + "card.img").substr(0, kSectors * 512);
  const bool same = dd.code == 0 && vem::test::slurp(dir + "by_folder.bin") == want &&
                    vem::test::slurp(dir + "by_sectors.bin") == want;
  std::printf("vemctl sectors read  %7.3f s\n", t_sectors);
  std::printf("dd from card.img     %7.3f s  (the mount's identification and table reads not counted)\n", t_folder);
  // Both copies move equal bytes, so the speed ratio is the inverse of the times: 10.5 s against
  // 11.0 s prints 0.95.
  std::printf("folder's speed / sector read's speed %5.2f (target >= %.1f)%s\n", t_sectors / t_folder, kTarget,
              same ? "" : "  FAILED: the copies differ");
  fs::remove_all(dir);
  return same ? 0 : 1;
}
