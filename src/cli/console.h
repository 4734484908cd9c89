#pragma once
// The terminal the command writes to: on Linux a tty, on Windows the console, which is made to
// take and show UTF-8 (the texts inside are UTF-8) and, where it can, to read the escapes that
// redraw a line.

#include <cstddef>

namespace vem::cli {

// Before the first word is written: the console's code page and its escapes (Windows).
void prepare_console();
// The columns of the terminal behind stderr, 80 when it does not say.
std::size_t console_width();
// Whether "\033[K" erases to the end of the line there (a console without it shows the escape).
bool console_reads_escapes();

}  // namespace vem::cli
