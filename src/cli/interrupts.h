#pragma once
// Ctrl-C (SIGINT) and SIGTERM during a command (on Windows the console's Ctrl-C and Ctrl-Break,
// and its closing as SIGTERM): the handler only notes the signal; a copy takes the note as ABORT
// at its next chunk (ConsoleUi::abort_on), and the link sees it before it starts its next
// exchange and ends any operation there, so the recorder is left between two requests and the
// volume as such a stop leaves it. Further signals change nothing.

#include <atomic>

namespace vem::cli {

// Installs the handlers; the signal noted so far is in the flag (0: none).
const std::atomic<int>& catch_interrupts();

// Gives SIGINT and SIGTERM back to their default, for a command that takes them itself (the
// folder server, for which a signal is an unmount).
void release_interrupts();

// The exit code of a command ended by that signal: 130 for SIGINT, 143 for SIGTERM.
inline int interrupted_exit_code(int signal_number) { return 128 + signal_number; }

}  // namespace vem::cli
