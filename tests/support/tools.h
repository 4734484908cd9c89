#pragma once
// Running the built programs and the reference tools from tests.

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

}  // namespace vem::test
