#pragma once
// Pieces the link benchmarks share: the clock, CPU time of this process and of another one, and
// the raw rate of a pseudo-terminal measured in the same run as the figures it is set beside.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vem::bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

inline double cpu_self() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds a running process has used so far.
inline double cpu_of(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(f, line);
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) stime = std::stod(field);
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// What the kernel counted of a process: its read and write calls (read(2), pread(2) and the
// like; poll(2) is not among them) and the times it went to sleep, each one a wakeup later.
struct SysCounts {
  double reads = 0, writes = 0, sleeps = 0;
  SysCounts operator-(const SysCounts& o) const { return {reads - o.reads, writes - o.writes, sleeps - o.sleeps}; }
  SysCounts per(double n) const { return {reads / n, writes / n, sleeps / n}; }
};

inline double proc_field(const std::string& file, const std::string& name) {
  std::ifstream f(file);
  std::string key;
  double value = 0;
  while (f >> key) {
    if (key == name) return f >> value ? value : 0;
    f.ignore(1 << 20, '\n');
  }
  return 0;
}

inline SysCounts sys_counts(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid);
  return {proc_field(dir + "/io", "syscr:"), proc_field(dir + "/io", "syscw:"),
          proc_field(dir + "/status", "voluntary_ctxt_switches:")};
}

// Bytes per second a pseudo-terminal carries from a writing process to a reading one.
inline double raw_pty_rate(std::size_t bytes) {
  termios raw{};
  cfmakeraw(&raw);
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) return 0;
  const auto t0 = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    close(slave);
    std::vector<std::uint8_t> block(49152, 0x5A);
    for (std::size_t sent = 0; sent < bytes;) {
      const ssize_t n = write(master, block.data(), std::min(block.size(), bytes - sent));
      if (n <= 0) _exit(1);
      sent += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  std::vector<std::uint8_t> in(65536);
  std::size_t got = 0;
  while (got < bytes) {
    pollfd p{slave, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) break;
    const ssize_t n = read(slave, in.data(), in.size());
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  const double t = seconds_since(t0);
  waitpid(child, nullptr, 0);
  close(slave);
  close(master);
  return got == bytes ? static_cast<double>(bytes) / t : 0;
}

}  // namespace vem::bench
