/*
 * Reads the terminal's width from the kernel through stderr; preparing does nothing and escapes
 * count as readable.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/console.h"

namespace vem::cli {

void prepare_console() {}

std::size_t console_width() {
  winsize ws{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

bool console_reads_escapes() { return true; }

}  // namespace vem::cli
