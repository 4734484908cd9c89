#pragma once
// A program on a pseudo-terminal of its own, as a person at a terminal runs it.

#include <string>

#include "support/tools.h"

namespace vem::test {

// Runs a shell command line on a fresh pseudo-terminal with `typed` waiting in its input, as a
// person who typed ahead; returns what the terminal showed and the exit code.
Outcome run_on_terminal(const std::string& command_line, const std::string& typed = {});

// How often `part` occurs in `text`.
std::size_t count_of(const std::string& text, const std::string& part);

}  // namespace vem::test
