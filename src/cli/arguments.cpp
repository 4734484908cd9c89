/*
 * Turns argv into global options, a command and its arguments in one pass from left to right. The
 * known options begin as the global ones and grow by the command's own once its name is read, so
 * the order of the line matters for those. Global options are stored as they are met, while words
 * and command options are gathered apart and joined at the end. Help, version and refusals give an
 * exit code, and nullopt lets the command run.
 */
#include "cli/arguments.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <string_view>

#include "cli/messages.h"

namespace vem::cli {
namespace {

// The bool tells whether the option takes a value. Help and version are handled in
// read_command_line and the rest in set_global, which returns true for a name it has no branch
// for; a new entry without a branch would be accepted and do nothing.
const std::vector<OptionSpec> kGlobal = {{"--device", true},  {"--drive", true},    {"--yes", false},
                                         {"-v", false},       {"--verbose", false}, {"--overwrite", false},
                                         {"--rename", false}, {"--skip", false},    {"--verify", false},
                                         {"-q", false},       {"--quiet", false},   {"--help", false},
                                         {"-h", false},       {"--version", false}};

// The caller picks the stream: stdout when help was asked for, stderr when the command is missing.
void usage(std::ostream& out, const CommandTable& commands) {
  out << "Usage: vemctl [OPTION]... COMMAND [ARG]...\n"
         "The VEM-001 digital recorder's PC link on the command line: the window's operations as\n"
         "commands. Options go anywhere on the line; -- ends them.\n\n"
         "Options:\n"
#ifdef _WIN32
         "  --device SPEC   the recorder: its COM port (COM5, \\\\.\\COM12; vemctl devices lists them), or ftdi\n"
         "                  for the first FTDI port; default %VEM_DEVICE%, else ftdi\n"
#else
         "  --device SPEC   the recorder: emu:CARD.img[,DISK.img] (built-in emulator), a tty path\n"
         "                  (/dev/ttyUSB0, a pseudo-terminal), ftdi[:INDEX]; default $VEM_DEVICE, else ftdi:0\n"
#endif
         "  --drive D       pcc (or card)|hdd1|hdd2|hdd3|hdd4, in any case (default pcc): identified as its button does\n"
         "  --yes           answer Yes to the sector-write, partition and format questions\n"
         "  --overwrite, --rename, --skip\n"
         "                  the answer to every \"file exists\" question; without one a terminal is\n"
         "                  asked, else the file is skipped\n"
         "  --verify        get, put: read every file copied back and compare (the recorder's clusters\n"
         "                  after put, the PC file from the disk after get)\n"
         "  -v, --verbose   show the status texts as they change\n"
         "  -q, --quiet     no progress line (there is none either when stderr is not a terminal)\n"
         "  -h, --help      show this text and end\n"
         "      --version   show the version and end\n\n"
         "Commands:\n";
  for (const auto& c : commands) out << "  " << c.usage << "\n      " << c.help << "\n";
  out << "\nExit status: 0 done, 1 failed, 2 the command line was refused.\n";
}

// Returns the exit code 2 so that a caller can print and leave in one statement.
int refuse(const std::string& why) {
  std::cerr << "vemctl: " << why << "\n" << _("Try 'vemctl --help' for more information.") << "\n";
  return 2;
}

// The pointer leads into `specs` and is good only until that vector grows. read_command_line
// extends its list only on reading the command's name, never while it holds a result.
const OptionSpec* find_option(const std::vector<OptionSpec>& specs, std::string_view name) {
  for (const OptionSpec& s : specs)
    if (s.name == name) return &s;
  return nullptr;
}

// A word that reads as an option: "-x", "--xyz"; a lone "-" is a word.
bool looks_like_option(std::string_view w) { return w.size() > 1 && w[0] == '-'; }

std::string lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes beyond ASCII have where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return s;
}

// Sets a global option; false when its value is refused (said on stderr).
bool set_global(Options& opt, std::string_view name, const std::string& value) {
  if (name == "--device") {
    opt.device = value;
  } else if (name == "--drive") {
    // Lowered before the check, so "HDD1" is stored as "hdd1"; the refusal below still quotes the
    // value as it was typed.
    opt.drive = lower(value);
    if (opt.drive == "card") opt.drive = "pcc";  // as the folder's source and its automount name it
    static constexpr std::string_view kDrives[] = {"pcc", "hdd1", "hdd2", "hdd3", "hdd4"};
    if (std::find(std::begin(kDrives), std::end(kDrives), opt.drive) == std::end(kDrives)) {
      refuse(subst(_("--drive takes pcc, hdd1, hdd2, hdd3 or hdd4, not '%s'"), {value}));
      return false;
    }
  } else if (name == "--yes") {
    opt.yes = true;
  } else if (name == "-v" || name == "--verbose") {
    opt.verbose = true;
  } else if (name == "--overwrite") {
    opt.overwrite = Answer::yes;
  } else if (name == "--rename") {
    // In the answer to "file exists", no means rename and cancel means skip. The three options
    // write one field, so the last on the line wins: "--skip --rename" renames.
    opt.overwrite = Answer::no;
  } else if (name == "--skip") {
    opt.overwrite = Answer::cancel;
  } else if (name == "-q" || name == "--quiet") {
    opt.quiet = true;
  } else if (name == "--verify") {
    opt.verify = true;
  }
  return true;
}

struct Token {
  std::string name;
  // An empty value still counts as given: "--device=" holds an empty string here, not nullopt.
  std::optional<std::string> value;  // given with '='
};

// "-rv" stands for "-r -v" when every letter is a flag that takes no value.
std::vector<std::string> unbundled(const std::string& word, const std::vector<OptionSpec>& known) {
  if (word.size() <= 2 || word[1] == '-') return {word};
  std::vector<std::string> flags;
  for (std::size_t i = 1; i < word.size(); ++i) {
    const std::string flag = std::string("-") + word[i];
    const OptionSpec* s = find_option(known, flag);
    // All or nothing: one unknown letter, or one that takes a value, gives the whole word back, so
    // that the refusal quotes "-vx" and not just "-x".
    if (!s || s->takes_value) return {word};
    flags.push_back(flag);
  }
  return flags;
}

}  // namespace

std::optional<int> read_command_line(int argc, char** argv, const CommandTable& commands, CommandLine& line) {
  std::vector<std::string> words;  // the command's name and its words, in order
  std::vector<std::string> own;    // the command's options, taken out of the line
  bool options_end = false, help = false, version = false;
  std::vector<OptionSpec> known = kGlobal;
  const Command* named = nullptr;  // the command, once its name is read

  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (options_end || !looks_like_option(word)) {
      words.push_back(word);
      // The command's own options become known once it is named.
      if (words.size() == 1) {
        // Points into the caller's table, which must therefore outlive the CommandLine that
        // receives it.
        for (const Command& c : commands)
          if (c.name == words.front()) named = &c;
        if (named) known.insert(known.end(), named->options.begin(), named->options.end());
      }
      continue;
    }
    // Only the first "--" is dropped; a later one is an ordinary word, since options_end is then
    // set.
    if (word == "--") {
      options_end = true;
      continue;
    }
    for (const std::string& piece : unbundled(word, known)) {
      Token t{piece, std::nullopt};
      // Only words with two dashes are split, at their first '=': "--device=a=b" gives the value
      // "a=b".
      if (const auto eq = piece.find('='); piece.rfind("--", 0) == 0 && eq != std::string::npos)
        t = {piece.substr(0, eq), piece.substr(eq + 1)};
      const OptionSpec* spec = find_option(known, t.name);
      if (!spec) {
        // The option is refused either way; this only chooses the message that explains the order
        // when some command does know it.
        const bool later = words.empty() && std::any_of(commands.begin(), commands.end(), [&](const Command& c) {
                             return find_option(c.options, t.name);
                           });
        return refuse(subst(later ? _("unknown option '%s' (an option of a command: put it after the command)")
                                  : _("unknown option '%s'"),
                            {t.name}));
      }
      if (!spec->takes_value && t.value) return refuse(subst(_("option '%s' takes no value"), {t.name}));
      if (spec->takes_value && !t.value) {
        if (i + 1 >= argc) return refuse(subst(_("option '%s' needs a value"), {t.name}));
        // The next argument is taken whatever it looks like, so "--device --yes" makes "--yes" the
        // device. Moving i keeps the outer loop from reading it again.
        t.value = argv[++i];
      }
      if (t.name == "--help" || t.name == "-h") {
        // Only noted here, so the rest of the line is still checked: an unknown option after
        // --help is refused.
        help = true;
      } else if (t.name == "--version") {
        version = true;
      } else if (find_option(kGlobal, t.name)) {
        // set_global has already told the user why, so only the code is returned.
        if (!set_global(line.options, t.name, t.value.value_or(""))) return 2;
      } else {
        // Name and value become two entries whichever way they were written, since take_value
        // looks for the value right behind the name.
        own.push_back(t.name);
        if (t.value) own.push_back(*t.value);
      }
    }
  }

  // Comes before the checks on the command, so help needs none; it also wins over --version.
  if (help) {
    usage(std::cout, commands);
    return 0;
  }
  if (version) {
    std::cout << "vemctl " VEM_VERSION "\n";
    return 0;
  }
  if (words.empty()) {
    usage(std::cerr, commands);
    return 2;
  }
  line.command = named;
  // An unknown name is refused only after the whole line was read, so a bad option is reported
  // first.
  if (!line.command) return refuse(subst(_("unknown command '%s'"), {words.front()}));
  words.erase(words.begin());
  if (!words.empty() && !line.command->takes_words) {
    const std::string& word = words.front();
    // Gives a hint to someone who typed the drive as a word: "HDD2" is answered with --drive HDD2,
    // which set_global accepts in any case.
    const bool a_drive = lower(word) == "pcc" || lower(word).rfind("hdd", 0) == 0;
    return refuse(a_drive
                      ? subst(_("%s takes no argument: '%s' (a drive is --drive %s)"), {line.command->name, word, word})
                      : subst(_("%s takes no argument: '%s'"), {line.command->name, word}));
  }
  // A word after "--" that spells one of the command's options would be taken for it.
  for (const std::string& w : words)
    if (find_option(line.command->options, w))
      return refuse(
          subst(_("'%s' reads as an option of %s; write ./%s for a file of that name"), {w, line.command->name, w}));
  line.args = std::move(words);
  // Words stay in front, so a command finds its first word at index 0 when there is one.
  line.args.insert(line.args.end(), own.begin(), own.end());
  return std::nullopt;
}

}  // namespace vem::cli
