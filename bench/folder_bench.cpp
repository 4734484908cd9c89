// cp of a 10 MiB file out of the folder of vemctl mount, against vemctl get of the same file; the
// headers of 200 recordings of 64 KiB (head -c 4096 of each), against reading them whole; and
// cp -r of 200 files of 64 KiB into the folder, against vemctl put -r of them; in the same run
// over vememu on a pseudo-terminal paced at 1 MB/s with 2 ms latency. Prints the times, the
// folder's speed as a fraction of get's (target 0.9 or more) and of put's (target 0.8 or more),
// and the headers' time as a fraction of the whole reads' (target 0.25 or less).
//   folder_bench [DIR] [PACE_BYTES_PER_S] [LATENCY_MS]

#include <fcntl.h>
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
#include "support/mtools.h"
#include "support/pty_emu.h"
#include "support/tools.h"

// Times two transfers through the same paced emulator, each first by a vemctl command and then by
// plain cp on a mounted folder, and prints the ratio of the times. Each half runs one after
// another: the command exits, a server process mounts the folder, the clock runs around cp alone,
// then the folder is unmounted and the server waited for. The small-file half starts on the card
// the first half left. Copies are compared byte for byte, and that comparison, not the speed,
// decides the exit code.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace vem::bench;
using vem::test::q;

constexpr std::size_t kSize = 10 << 20;
constexpr int kSmallFiles = 200;
constexpr std::size_t kSmallSize = 64 << 10;
constexpr double kTarget = 0.9;
constexpr double kHeaderTarget = 0.25;
constexpr double kPutTarget = 0.8;

// Compares whole text with the second field of each mount line, so the path must be spelled as the
// kernel lists it: absolute, with no slash at the end.
bool mounted(const std::string& mountpoint) {
  std::ifstream in("/proc/self/mounts");
  for (std::string source, target, rest; in >> source >> target && std::getline(in, rest);)
    if (target == mountpoint) return true;
  return false;
}

// Polls every 10 ms for about 10 s at most. The check after the loop gives the answer, so a mount
// that appears during the last sleep still counts.
bool wait_mounted(const std::string& mountpoint) {
  for (int i = 0; i < 1000 && !mounted(mountpoint); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return mounted(mountpoint);
}

// vemctl mount --foreground: its process id, -1 when it did not start.
pid_t serve(const std::string& device, const std::string& mountpoint) {
  std::vector<std::string> words{vem::test::bin("vemctl"), "--device", device, "mount", "--foreground", mountpoint};
  std::vector<char*> argv;
  // These pointers borrow from the strings in words, so words must be complete before this loop
  // and outlive the spawn call.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const std::string pace = argc > 2 ? argv[2] : "1000000";
  const std::string latency = argc > 3 ? argv[3] : "2";
  std::string dir = (base / "vem-folder-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  dir += "/";

  vem::test::ToolVolume image(dir + "card.img", 140000, 8);  // clusters of 4 KiB
  vem::test::make_pc_file(dir + "big.bin", kSize, 1);
  if (!image.put_file(dir + "big.bin", "BIG.BIN")) return 1;
  const std::string many = dir + "many/";
  fs::create_directories(many);
  for (int i = 0; i < kSmallFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "plik %03d.bin", i);
    vem::test::make_pc_file(many + name, kSmallSize, 10 + i);
  }
  // The same files as recordings already on the card, for the header reads.
  if (image.sh("mcopy -s " + q(dir + "many") + " " + image.on("NAGR")).code != 0) return 1;
  vem::test::Vememu emu({"--card", image.image(), "--pace", pace, "--latency-ms", latency});
  if (emu.path().empty()) {
    std::fprintf(stderr, "folder_bench: vememu did not start\n");
    return 1;
  }
  std::printf("10 MiB out of the card through vememu --pace %s --latency-ms %s, tty backend\n", pace.c_str(),
              latency.c_str());

  const std::string by_get = dir + "get/";
  fs::create_directories(by_get);
  auto t0 = Clock::now();
  const vem::test::Outcome get =
      vem::test::run(vem::test::bin("vemctl") + " --device " + q(emu.path()) + " get BIG.BIN " + q(by_get));
  const double t_get = seconds_since(t0);
  if (get.code != 0) {
    std::fprintf(stderr, "folder_bench: vemctl get failed: %s\n", get.output.c_str());
    return 1;
  }

  const std::string mnt = dir + "mnt";
  fs::create_directories(mnt);
  const pid_t server = serve(emu.path(), mnt);
  if (server < 0 || !wait_mounted(mnt)) {
    std::fprintf(stderr, "folder_bench: the folder was not mounted\n");
    return 1;
  }
  t0 = Clock::now();
  const vem::test::Outcome cp = vem::test::run("cp " + q(mnt + "/BIG.BIN") + " " + q(dir + "by_cp.bin"));
  const double t_cp = seconds_since(t0);
  vem::test::run("ls " + q(mnt + "/NAGR") + " >/dev/null");  // the directory listed before either count
  t0 = Clock::now();
  const vem::test::Outcome heads =
      vem::test::run("for f in " + q(mnt + "/NAGR") + "/*; do head -c 4096 \"$f\" >/dev/null || exit 1; done");
  const double t_heads = seconds_since(t0);
  t0 = Clock::now();
  const vem::test::Outcome wholes =
      vem::test::run("for f in " + q(mnt + "/NAGR") + "/*; do cat \"$f\" >/dev/null || exit 1; done");
  const double t_wholes = seconds_since(t0);
  vem::test::run("fusermount3 -u " + q(mnt));
  waitpid(server, nullptr, 0);
  const bool same = cp.code == 0 && vem::test::slurp(dir + "by_cp.bin") == vem::test::slurp(dir + "big.bin") &&
                    vem::test::slurp(by_get + "BIG.BIN") == vem::test::slurp(dir + "big.bin");

  const double fraction = t_get / t_cp;
  std::printf("vemctl get      %7.3f s\n", t_get);
  std::printf("cp from folder  %7.3f s  (the mount's identification and listing not counted)\n", t_cp);
  std::printf("folder's speed / get's speed %5.2f (target >= %.1f)%s\n", fraction, kTarget,
              same ? "" : "  FAILED: the copies differ");

  std::printf("\nthe headers of %d recordings of 64 KiB (head -c 4096 of each), against reading them whole\n",
              kSmallFiles);
  std::printf("head -c 4096    %7.3f s\n", t_heads);
  std::printf("cat             %7.3f s\n", t_wholes);
  std::printf("headers' time / whole reads' time %5.2f (target <= %.2f)%s\n", t_heads / t_wholes, kHeaderTarget,
              heads.code == 0 && wholes.code == 0 ? "" : "  FAILED: a read failed");

  // The other way: many small files in.
  t0 = Clock::now();
  const vem::test::Outcome put =
      vem::test::run(vem::test::bin("vemctl") + " --device " + q(emu.path()) + " put -r " + q(dir + "many"));
  const double t_put = seconds_since(t0);
  if (put.code != 0) {
    std::fprintf(stderr, "folder_bench: vemctl put failed: %s\n", put.output.c_str());
    return 1;
  }
  const pid_t writer = serve(emu.path(), mnt);
  if (writer < 0 || !wait_mounted(mnt)) {
    std::fprintf(stderr, "folder_bench: the folder was not mounted again\n");
    return 1;
  }
  t0 = Clock::now();
  const vem::test::Outcome cp_in = vem::test::run("cp -r " + q(dir + "many") + " " + q(mnt + "/kopia"));
  const double t_cp_in = seconds_since(t0);
  vem::test::run("fusermount3 -u " + q(mnt));
  waitpid(writer, nullptr, 0);
  fs::create_directories(dir + "back");
  const bool same_in = cp_in.code == 0 &&
                       image.sh("mcopy -s -n " + image.on("kopia") + " " + q(dir + "back/")).code == 0 &&
                       vem::test::run("diff -r " + q(dir + "many") + " " + q(dir + "back/kopia")).code == 0;
  const double fraction_in = t_put / t_cp_in;
  std::printf("\n%d files of 64 KiB into the card\n", kSmallFiles);
  std::printf("vemctl put -r   %7.3f s\n", t_put);
  std::printf("cp -r to folder %7.3f s  (the mount's identification and listing not counted)\n", t_cp_in);
  std::printf("folder's speed / put's speed %5.2f (target >= %.1f)%s\n", fraction_in, kPutTarget,
              same_in ? "" : "  FAILED: the copy differs");
  fs::remove_all(dir);
  return same && same_in && heads.code == 0 && wholes.code == 0 ? 0 : 1;
}
