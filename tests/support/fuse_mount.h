#pragma once
// vemctl mount in the tests: whether the kernel's FUSE can be used here, whether a folder is
// mounted, and a server run in the foreground in a child process.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/mtools.h"
#include "support/tools.h"

extern char** environ;

namespace vem::test {

// Why FUSE cannot be used here, or "".
inline std::string fuse_unusable() {
  const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
  ::close(fd);
  if (run("command -v fusermount3").code != 0) return "fusermount3 is not installed";
  return {};
}

inline bool mounted(const std::string& mountpoint) {
  std::ifstream in("/proc/self/mounts");
  const std::string want = std::filesystem::path(mountpoint).lexically_normal().string();
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string source, target;
    words >> source >> target;
    if (target == want || target + "/" == want) return true;
  }
  return false;
}

// Waits up to 20 s for the folder to be mounted (or gone); true when it came to be so.
inline bool becomes_mounted(const std::string& mountpoint, bool want) {
  for (int i = 0; i < 1000; ++i) {
    if (mounted(mountpoint) == want) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// vemctl mount --foreground in a child process, its output in a log file.
class ForegroundMount {
 public:
  // `options` go after mount's own --foreground (--raw, --writable, ...).
  ForegroundMount(const std::string& device, const std::string& mountpoint, const std::string& log,
                  const std::vector<std::string>& options = {})
      : mountpoint_(mountpoint), log_(log) {
    std::vector<std::string> words{bin("vemctl"), "--device", device, "mount", "--foreground"};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back(mountpoint);
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~ForegroundMount() {
    if (pid_ <= 0) return;
    run("fusermount3 -u " + q(mountpoint_));
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // The exit code once it ended by itself within 20 s, else -1.
  int exit_code() {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (fd < 0) return -1;
    pollfd p{fd, POLLIN, 0};
    const bool ended = ::poll(&p, 1, 20000) == 1;
    ::close(fd);
    int st = 0;
    if (!ended || ::waitpid(pid_, &st, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  std::string log() const { return slurp(log_); }
  void signal(int number) const { ::kill(pid_, number); }

 private:
  std::string mountpoint_, log_;
  pid_t pid_ = -1;
};

// A test of the folder: a card made by mtools in a folder of the test's own, and a mount point
// beside it, unmounted after the test; skipped, with the reason, where FUSE cannot be used.
class CardMountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = fuse_unusable(); !why.empty()) GTEST_SKIP() << why;
    dir = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    vol = std::make_unique<ToolVolume>(dir + "card.img", 40000, 4);
    mnt = dir + "mnt";
    std::filesystem::create_directories(mnt);
  }
  void TearDown() override {
    if (!mnt.empty() && mounted(mnt)) run("fusermount3 -u " + q(mnt));
  }
  Outcome in_folder(const std::string& command) { return run("(cd " + q(mnt) + " && " + command + ")"); }

  std::string dir, mnt;
  std::unique_ptr<ToolVolume> vol;
};

}  // namespace vem::test
