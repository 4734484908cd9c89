#pragma once
// Running the built programs and the reference tools from tests.

#include <gtest/gtest.h>

#include <string>

namespace vem::test {

struct Outcome {
  int code = -1;       // exit code
  std::string output;  // stdout and stderr together
};

// Runs a shell command line and waits for it.
Outcome run(const std::string& command_line);

// A built program of this project: bin("vemctl").
std::string bin(const std::string& program);

// Quotes a word for the shell.
std::string q(const std::string& word);

// A fresh empty folder under the test temp dir.
std::string fresh_dir(const std::string& name);

// Writes a PC file of `size` bytes of a pattern that differs from file to file (seeded) and from
// sector to sector; returns its bytes.
std::string make_pc_file(const std::string& path, std::size_t size, unsigned seed);
// A PC file's bytes (empty when it cannot be read).
std::string slurp(const std::string& path);
// Equal bytes; a difference is told by the sizes and the first differing offset, not by
// printing both.
::testing::AssertionResult same_bytes(const std::string& got, const std::string& want);

}  // namespace vem::test
