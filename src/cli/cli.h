#pragma once
// The command line's context and its command table. Every command is made of the same user
// actions as the window: fill an edit, prepare a dialog's answer, press a button, answer a
// question; then it judges the outcome from what the window would show.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ui.h"

namespace vem {
class Session;
}

namespace vem::cli {

class ConsoleUi;

struct Options {
  std::string device;          // --device SPEC
  std::string drive = "pcc";   // --drive pcc|hdd1..hdd4
  bool yes = false;            // --yes
  bool verbose = false;        // -v
  bool quiet = false;          // --quiet: no progress line
  std::optional<Answer> overwrite;  // --overwrite / --rename / --skip
  bool verify = false;              // --verify: every file copied is read back and compared
};

class Cli {
 public:
  Cli(Options options, ConsoleUi& console, Session& s) : opt(std::move(options)), ui(console), session(s) {}

  Options opt;
  ConsoleUi& ui;
  Session& session;

  void press(std::string_view handler);                         // runs a control's handler
  void set_edit(std::string_view edit, std::string_view utf8);  // types into an edit
  std::string text(std::string_view control) const;            // a control's text, UTF-8, for a terminal
  // Identifies the --drive as its button does (which also mounts where that is built); true when
  // the identification itself succeeded, whatever the mount did.
  bool identify_drive();
  // Says why the last identification failed, in the link's words; returns the failure exit code.
  int ident_failed() const;
  int fail(const std::string& why) const;  // prints "vemctl: why", returns the failure exit code
  // A confirmation the window asks for: --yes gives it, else the question is asked on the terminal
  // (No where there is none).
  bool confirmed(std::string_view question, std::string_view title) const;
  mutable std::string said;                // every failure fail() printed, a line each
};

// An option of a command of its own, which the command takes out of its words.
struct OptionSpec {
  std::string_view name;
  bool takes_value;
};

struct Command {
  std::string_view name;
  std::string_view usage;
  std::string_view help;
  bool needs_recorder;
  std::function<int(Cli&, std::vector<std::string>&)> run;
  std::vector<OptionSpec> options = {};  // the line knows them once the command is named
  bool takes_words = true;               // false: a word given is refused before the recorder is opened
};
using CommandTable = std::vector<Command>;

// Each file of commands adds its own.
void add_link_commands(CommandTable& table);
void add_demo_commands(CommandTable& table);
void add_fat_commands(CommandTable& table);
void add_wav_commands(CommandTable& table);
void add_disk_commands(CommandTable& table);
void add_file_commands(CommandTable& table);
void add_mount_commands(CommandTable& table);
void add_rescue_commands(CommandTable& table);

// The end of a copy's summary: ", 131349 bytes in 1.2 s".
std::string bytes_and_time(std::uint64_t bytes, std::chrono::steady_clock::time_point started);

// Takes a flag out of args; true when it was there.
bool take_flag(std::vector<std::string>& args, std::string_view flag);
// Takes "--flag VALUE" out of args. A flag without its value is left in place for the caller's
// usage check to refuse.
std::optional<std::string> take_value(std::vector<std::string>& args, std::string_view flag);

}  // namespace vem::cli
