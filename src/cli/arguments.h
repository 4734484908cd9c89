#pragma once
// vemctl's command line, read as GNU programs read theirs: options anywhere, before or after the
// command, "--opt VALUE" or "--opt=VALUE", short flags bundled ("-rv"), "--" ends the options.
// What is not an option of vemctl or of the command is refused, never taken as a path.

#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace vem::cli {

struct CommandLine {
  Options options;
  const Command* command = nullptr;
  // The command's words (a first word may name what it does: "wav make"), then its own options
  // as take_flag and take_value find them.
  std::vector<std::string> args;
};

// Reads argv into `line`. Returns the exit code when the line ends the program here (--help,
// --version, a refusal), nullopt when the command is to run.
std::optional<int> read_command_line(int argc, char** argv, const CommandTable& commands, CommandLine& line);

}  // namespace vem::cli
