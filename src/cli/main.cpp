// vemctl: the recorder from the command line, through the same user actions as the window.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "base/wide_text.h"
#endif
#include "backends/make_driver.h"
#include "app/session.h"
#include "cli/arguments.h"
#include "link/link.h"
#include "cli/cli.h"
#include "cli/console.h"
#include "cli/console_ui.h"
#include "cli/interrupts.h"
#include "cli/core_texts.h"
#include "cli/messages.h"

namespace {

using vem::cli::CommandTable;
using vem::cli::subst;

CommandTable all_commands() {
  CommandTable t;
  vem::cli::add_link_commands(t);
  vem::cli::add_disk_commands(t);
  vem::cli::add_fat_commands(t);
  vem::cli::add_demo_commands(t);
  vem::cli::add_wav_commands(t);
  vem::cli::add_file_commands(t);
  vem::cli::add_mount_commands(t);
  vem::cli::add_rescue_commands(t);
  return t;
}

// A link failure fails the command, whatever the command made of it, and the link's own reason
// is said (once).
int judged_by_link(const vem::cli::Cli& cli, int rc, int interrupt) {
  if (interrupt) {
    cli.fail(_("interrupted: stopped between two requests to the recorder"));
    return vem::cli::interrupted_exit_code(interrupt);
  }
  const vem::Reason& why = cli.session.link().failure();
  if (why.empty()) return rc;
  const std::string told_why = vem::cli::told(why);
  if (cli.said.find(told_why) == std::string::npos) cli.fail(subst(_("the link failed: %s"), {told_why}));
  return rc ? rc : 1;
}

int run(int argc, char** argv) {
  const CommandTable commands = all_commands();
  vem::cli::CommandLine line;
  if (const auto code = vem::cli::read_command_line(argc, argv, commands, line)) return *code;
  const vem::cli::Command* command = line.command;
  vem::cli::Options& opt = line.options;
  std::vector<std::string>& args = line.args;

  // Commands that work on PC files alone run without a recorder.
  const std::string spec = command->needs_recorder ? vem::resolve_device_spec(opt.device) : "none";
  const auto& interrupt = vem::cli::catch_interrupts();
  vem::cli::ConsoleUi ui;
  vem::Session session(ui, vem::make_driver(spec));
  session.link().stop_on(&interrupt);
  ui.attach(session, opt.verbose, opt.quiet);
  ui.abort_on(interrupt);  // a copy stops at its next chunk; the link stops whatever else runs
  const bool unopened = command->needs_recorder && session.state().link.Link_ok == 0;
  if (unopened) {
    const vem::Reason why = session.driver().last_error();
    std::cerr << "vemctl: "
              << (why.empty() ? subst(_("cannot open %s"), {spec})
                              : subst(_("cannot open %s: %s"), {spec, vem::cli::told(why)}))
              << "\n";
    // status still says what it can see, so that a person can choose another device.
    if (command->name != "status") return 1;
  }
  if (session.link().revival() == vem::Revival::brought_back)
    std::cerr << "vemctl: " << _("the recorder was left mid-transfer by an earlier program; it is ready again") << "\n";
  session.tree_copy().set_verify(opt.verify);
  session.tree_copy().set_whole_dirs(true);  // the window lists a long directory in part
  vem::cli::Cli cli(opt, ui, session);
  session.link().set_failure({});  // from here on, a link failure is the command's
  const int done = command->run(cli, args);
  const int rc = judged_by_link(cli, done, interrupt.load());
  ui.detach();
  return unopened ? 1 : rc;
}

// Whatever escapes a command is said, as the window says it, and ends the command as a failure.
int run_caught(int argc, char** argv) {
  vem::cli::prepare_console();
  vem::cli::init_messages();
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "vemctl: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "vemctl: " << _("unexpected failure") << "\n";
  }
  return 1;
}

}  // namespace

#ifdef _WIN32
// Windows hands the words over in UTF-16 (its narrow argv would hold the code page's letters
// only); inside, they are UTF-8 as on Linux.
int wmain(int argc, wchar_t** wide_argv) {
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) words.push_back(vem::utf8_of(wide_argv[i]));
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return run_caught(argc, argv.data());
}
#else
int main(int argc, char** argv) { return run_caught(argc, argv); }
#endif
