#include "cli/interrupts.h"

#include <csignal>

// Ctrl-C through the C library's SIGINT, until the console's own handler takes it.
namespace vem::cli {

namespace {

std::atomic<int> noted{0};

void note(int signal_number) {
  int none = 0;
  noted.compare_exchange_strong(none, signal_number);
  std::signal(signal_number, note);  // the C library puts the default back before each call
}

}  // namespace

const std::atomic<int>& catch_interrupts() {
  std::signal(SIGINT, note);
  std::signal(SIGTERM, note);
  return noted;
}

void release_interrupts() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

int interrupted_exit_code(int signal_number) { return 128 + signal_number; }

}  // namespace vem::cli
