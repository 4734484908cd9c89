#pragma once
// Runs the built vememu on a pseudo-terminal for a test, and talks to it through a Driver.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "link/driver.h"
#include "records/packets.h"

extern char** environ;

namespace vem::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes(const Packet& p) { return Bytes(p.begin(), p.end()); }

// Queries standing for `ms` milliseconds of waiting.
inline std::uint64_t queries_for_ms(double ms) { return static_cast<std::uint64_t>(ms * 1e6 / kQueryNanos); }

class Vememu {
 public:
  // Starts vememu (the built one, or `program`) with `args`; path() is empty when it did not
  // come up.
  explicit Vememu(const std::vector<std::string>& args, const std::string& program = "") {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> argv_s{program.empty() ? std::string(VEM_BIN_DIR) + "/vememu" : program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    const int r = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    if (r != 0) pid_ = -1;
    // The first line is the slave's path.
    char c;
    pollfd p{out[0], POLLIN, 0};
    while (pid_ > 0 && ::poll(&p, 1, 10000) == 1 && ::read(out[0], &c, 1) == 1 && c != '\n') path_ += c;
    ::close(out[0]);
  }
  ~Vememu() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  Vememu(const Vememu&) = delete;
  Vememu& operator=(const Vememu&) = delete;

  const std::string& path() const { return path_; }
  pid_t pid() const { return pid_; }

  // Waits up to timeout_ms for vememu to end by itself; true when it did, with exit code 0.
  bool ends_within(int timeout_ms) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    const bool ended = ::poll(&p, 1, timeout_ms) == 1;
    ::close(fd);
    int st = 0;
    if (!ended || ::waitpid(pid_, &st, 0) != pid_) return false;
    pid_ = -1;
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
  }

 private:
  pid_t pid_ = -1;
  std::string path_;
};

// Writes all of `b`.
inline std::uint32_t send(Driver& d, const Bytes& b) {
  std::size_t done = 0;
  while (done < b.size()) {
    std::uint32_t put = 0;
    const auto st = d.write(b.data() + done, static_cast<std::uint32_t>(b.size() - done), put);
    if (st != status::ok) return st;
    done += put;
  }
  return status::ok;
}

// Waits (up to 10 s) until n bytes are queued, then reads them.
inline Bytes receive(Driver& d, std::size_t n) {
  QueueStatus s;
  std::uint32_t st = 0;
  d.await_status(static_cast<std::uint32_t>(n), queries_for_ms(10000), s, st);
  Bytes b(std::min<std::size_t>(n, s.rx));
  std::uint32_t got = 0;
  if (st == status::ok && !b.empty()) d.read(b.data(), static_cast<std::uint32_t>(b.size()), got);
  b.resize(got);
  return b;
}

inline Bytes transact(Driver& d, const Packet& p, std::size_t reply_len) {
  if (send(d, bytes(p)) != status::ok) return {};
  return receive(d, reply_len);
}

}  // namespace vem::test
