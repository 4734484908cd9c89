// vemctl: the recorder from the command line, through the same user actions as the window.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "backends/make_driver.h"
#include "app/session.h"
#include "link/link.h"
#include "cli/cli.h"
#include "cli/console_ui.h"
#include "cli/interrupts.h"

namespace {

using vem::cli::CommandTable;

CommandTable all_commands() {
  CommandTable t;
  vem::cli::add_link_commands(t);
  vem::cli::add_disk_commands(t);
  vem::cli::add_fat_commands(t);
  vem::cli::add_demo_commands(t);
  vem::cli::add_wav_commands(t);
  vem::cli::add_file_commands(t);
  return t;
}

void usage(const CommandTable& commands) {
  std::cout << "usage: vemctl [global options] COMMAND [ARGS]\n\n"
               "global options:\n"
               "  --device SPEC   the recorder: emu:CARD.img[,DISK.img] (built-in emulator), a tty path\n"
               "                  (/dev/ttyUSB0, a pseudo-terminal), ftdi[:INDEX]; default $VEM_DEVICE, else ftdi:0\n"
               "  --drive D       pcc|hdd1|hdd2|hdd3|hdd4 (default pcc): identified as its button does\n"
               "  --yes           answer Yes to the sector-write, partition and format questions\n"
               "  --overwrite | --rename | --skip   answer to \"file exists\" questions (Yes | No | Cancel)\n"
               "  --verify        get, put: read every file copied back and compare (the recorder's clusters\n"
               "                  after put, the PC file from the disk after get)\n"
               "  -v              show the status texts as they change\n\n"
               "commands:\n";
  for (const auto& c : commands) std::cout << "  " << c.usage << "\n      " << c.help << "\n";
}

// A link failure fails the command, whatever the command made of it, and the link's own reason
// is said (once).
int judged_by_link(const vem::cli::Cli& cli, int rc, int interrupt) {
  if (interrupt) {
    cli.fail("interrupted: stopped between two requests to the recorder");
    return vem::cli::interrupted_exit_code(interrupt);
  }
  const std::string& why = cli.session.link().failure();
  if (why.empty()) return rc;
  if (cli.said.find(why) == std::string::npos) cli.fail("the link failed: " + why);
  return rc ? rc : 1;
}

int run(int argc, char** argv) {
  const CommandTable commands = all_commands();
  vem::cli::Options opt;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "vemctl: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      usage(commands);
      return 0;
    } else if (a == "--device") {
      opt.device = value();
    } else if (a == "--drive") {
      opt.drive = value();
    } else if (a == "--yes") {
      opt.yes = true;
    } else if (a == "-v" || a == "--verbose") {
      opt.verbose = true;
    } else if (a == "--overwrite") {
      opt.overwrite = vem::Answer::yes;
    } else if (a == "--rename") {
      opt.overwrite = vem::Answer::no;
    } else if (a == "--skip") {
      opt.overwrite = vem::Answer::cancel;
    } else if (a == "--verify") {
      opt.verify = true;
    } else {
      args.push_back(a);
    }
  }
  if (args.empty()) {
    usage(commands);
    return 2;
  }
  if (opt.drive != "pcc" && opt.drive != "hdd1" && opt.drive != "hdd2" && opt.drive != "hdd3" && opt.drive != "hdd4") {
    std::cerr << "vemctl: --drive takes pcc, hdd1, hdd2, hdd3 or hdd4\n";
    return 2;
  }
  const vem::cli::Command* command = nullptr;
  for (const auto& c : commands)
    if (c.name == args.front()) command = &c;
  if (!command) {
    std::cerr << "vemctl: unknown command '" << args.front() << "' (see vemctl --help)\n";
    return 2;
  }
  args.erase(args.begin());

  // Commands that work on PC files alone run without a recorder.
  const std::string spec = command->needs_recorder ? vem::resolve_device_spec(opt.device) : "none";
  const auto& interrupt = vem::cli::catch_interrupts();
  vem::cli::ConsoleUi ui;
  vem::Session session(ui, vem::make_driver(spec));
  session.link().stop_on(&interrupt);
  ui.attach(session, opt.verbose);
  const bool unopened = command->needs_recorder && session.state().link.Link_ok == 0;
  if (unopened) {
    const std::string why = session.driver().last_error();
    std::cerr << "vemctl: cannot open " << spec << (why.empty() ? "" : ": " + why) << "\n";
    // status still says what it can see, so that a person can choose another device.
    if (command->name != "status") return 1;
  }
  if (session.link().revival() == vem::Revival::brought_back)
    std::cerr << "vemctl: the recorder was left mid-transfer by an earlier program; it is ready again\n";
  session.tree_copy().set_verify(opt.verify);
  vem::cli::Cli cli(opt, ui, session);
  session.link().set_failure({});  // from here on, a link failure is the command's
  const int done = command->run(cli, args);
  const int rc = judged_by_link(cli, done, interrupt.load());
  ui.detach();
  return unopened ? 1 : rc;
}

}  // namespace

// Whatever escapes a command is said, as the window says it, and ends the command as a failure.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "vemctl: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "vemctl: unexpected failure\n";
  }
  return 1;
}
