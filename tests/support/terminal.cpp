/*
 * Runs a command under /bin/sh on a new pseudo-terminal, and counts text in what it showed. The
 * typed input goes in first, then the output is read until the terminal closes, and only then is
 * the child waited for: waiting earlier could hang on a program blocked by a full terminal.
 */
#include "support/terminal.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace vem::test {

Outcome run_on_terminal(const std::string& command_line, const std::string& typed) {
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return {};
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", command_line.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Outcome out;
  if (::write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) return out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0)
      out.output.append(buf, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR)
      continue;
    else
      break;  // EIO: the program has ended and closed the terminal
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A program ended by a signal gives -1.
  out.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // Stepping on by one character counts overlapping matches too: "aa" occurs twice in "aaa".
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace vem::test
