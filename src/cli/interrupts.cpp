#include "cli/interrupts.h"

#include <signal.h>

namespace vem::cli {

namespace {

std::atomic<int> noted{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free flag");

void note(int signal_number) {
  int none = 0;
  noted.compare_exchange_strong(none, signal_number);  // the first signal is the one that counts
}

}  // namespace

const std::atomic<int>& catch_interrupts() {
  struct sigaction sa {};
  sa.sa_handler = note;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // waits and file writes go on; the link looks at the flag
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  return noted;
}

void release_interrupts() {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace vem::cli
