#include <signal.h>
#include <windows.h>

#include "cli/interrupts.h"

namespace vem::cli {

namespace {

std::atomic<int> noted{0};

// Runs on a thread of its own that Windows starts for the event: it only notes it. Ctrl-C and
// Ctrl-Break are the console's SIGINT; closing the window or logging off, SIGTERM (Windows ends
// the program soon after, whatever it answers).
BOOL WINAPI note(DWORD event) {
  const int signal_number = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
  int none = 0;
  noted.compare_exchange_strong(none, signal_number);
  return TRUE;
}

}  // namespace

const std::atomic<int>& catch_interrupts() {
  SetConsoleCtrlHandler(note, TRUE);
  return noted;
}

void release_interrupts() { SetConsoleCtrlHandler(note, FALSE); }

}  // namespace vem::cli
