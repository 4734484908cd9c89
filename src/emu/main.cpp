// vememu: the recorder emulator on a pseudo-terminal. Prints the slave's path as its first line,
// then serves until killed (or, with --once, until its client has closed the slave).

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "emu/pty_server.h"
#include "emu/recorder.h"

namespace {

constexpr const char* kUsage =
    "Usage: vememu [OPTION]...\n"
    "The VEM-001 digital recorder emulated on image files, served on a pseudo-terminal whose path\n"
    "is the first line printed.\n\n"
    "Options:\n"
    "  --card IMG, --disk IMG        image of the card (ATA master) or the disk (ATA slave)\n"
    "  --card-sectors N, --disk-sectors N\n"
    "                                size of an image that is made when missing\n"
    "  --model TEXT, --serial TEXT, --heads N, --spt N\n"
    "                                IDENTIFY fields of the drive named last before them\n"
    "  --bad-sectors FIRST-LAST[,FIRST-LAST...]\n"
    "                                sectors of that drive that fail: a request touching\n"
    "                                one is answered not ready\n"
    "  --silent                      take every byte, answer nothing\n"
    "  --chunk N                     send replies in writes of at most N bytes\n"
    "  --pace BYTES_PER_S            limit the rate of the link, both ways\n"
    "  --latency-ms MS               delay what crosses the link, both ways\n"
    "  --not-ready-at N              answer not-ready to the Nth sector request\n"
    "  --wrong-reply-at N, --missing-reply-at N\n"
    "                                garble or leave out the reply to the Nth sector request\n"
    "  --disconnect-at N             close the link at the Nth sector request\n"
    "  --corrupt-at N                change one byte of the Nth sector written, silently\n"
    "  --once                        end when the client has closed the pseudo-terminal\n"
    "  -h, --help                    this text\n"
    "  --version                     the version\n"
    "Values go after a blank or an '=' (--chunk 7, --chunk=7).\n";

// parse() fills this in, then main() uses it in two halves: rec builds the Recorder and serve goes
// to PtyServer::serve(). An option left out keeps the default of its struct.
struct Options {
  vem::emu::RecorderConfig rec;
  vem::emu::ServeOptions serve;
};

// True only if the whole text is one decimal number that fits 64 bits: "12x", "+5", "-1" and ""
// all fail. A failed call may still have changed `out` ("12x" leaves 12), so look at the result
// before the value.
bool number(std::string_view s, std::uint64_t& out) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// Exit code 2 marks a bad command line; main() returns 1 when an image, the pseudo-terminal or
// serving fails.
int usage_error(const std::string& why) {
  std::fprintf(stderr, "vememu: %s\nTry 'vememu --help' for more information.\n", why.c_str());
  return 2;
}

// The words of the line with "--opt=VALUE" split into "--opt" "VALUE"; the emulator takes no
// words of its own, so one that is no option is refused (after "--" as well).
std::vector<std::string> split_words(int argc, char** argv, std::string& refused) {
  std::vector<std::string> words;
  for (int i = 1; i < argc && refused.empty(); ++i) {
    const std::string arg = argv[i];
    const auto eq = arg.find('=');
    // Only the first '=' splits, so "--card=a=b.img" gives "--card" and "a=b.img", and "--serial="
    // gives an empty value.
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      words.push_back(arg.substr(0, eq));
      words.push_back(arg.substr(eq + 1));
    } else if (arg.size() < 2 || arg[0] != '-' || arg == "--") {
      refused = "unexpected argument '" + arg + "' (vememu takes options only)";
    } else {
      // The word after a value option is taken unseen, so it may begin with '-' or hold an '='. An
      // option that ends the line goes in alone, and parse() reports its missing value.
      words.push_back(arg);
      // A value goes with the option before it.
      if (arg != "--help" && arg != "-h" && arg != "--version" && arg != "--silent" && arg != "--once" && i + 1 < argc)
        words.push_back(argv[++i]);
    }
  }
  return words;
}

// Parses the command line into `opt`; returns -1 to go on, else the exit code.
int parse(int argc, char** argv, Options& opt) {
  std::string refused;
  std::vector<std::string> words = split_words(argc, argv, refused);
  // Refusal comes before any option is acted on: "--help foo" ends with code 2 and prints no help.
  if (!refused.empty()) return usage_error(refused);
  std::vector<char*> args{argv[0]};
  // These pointers lead into the strings of `words`, which must stay alive and unchanged until the
  // loop below is done. argv[0] stays in front so that options still start at index 1.
  for (std::string& w : words) args.push_back(w.data());
  argc = static_cast<int>(args.size());
  argv = args.data();
  vem::emu::DriveConfig* drive = nullptr;  // the one named last
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::puts("vememu " VEM_VERSION);
      return 0;
    }
    if (arg == "--silent") { opt.rec.faults.silent = true; continue; }
    if (arg == "--once") { opt.serve.once = true; continue; }
    // The options without a value are dealt with above, so whatever gets here needs a following
    // word.
    if (i + 1 >= argc) return usage_error("unknown option '" + std::string(arg) + "' or its value missing");
    const std::string_view val = argv[++i];
    std::uint64_t n = 0;
    // Tried on every value, text ones too; the result counts only where need_num is asked.
    const bool is_num = number(val, n);
    auto need_num = [&](std::uint64_t max) { return is_num && n <= max; };
    if (arg == "--card" || arg == "--disk") {
      // Later drive options apply here until the next --card or --disk: "--card a.img --heads 16
      // --disk b.img --spt 63" sets the heads of the card and the sectors per track of the disk.
      drive = arg == "--card" ? &opt.rec.card : &opt.rec.disk;
      drive->image = std::string(val);
    } else if (arg == "--model" || arg == "--serial") {
      if (!drive) return usage_error(std::string(arg) + " needs a --card or --disk before it");
      (arg == "--model" ? drive->model : drive->serial) = std::string(val);
    } else if (arg == "--bad-sectors") {
      if (!drive) return usage_error(std::string(arg) + " needs a --card or --disk before it");
      if (!vem::emu::parse_sector_ranges(val, drive->bad_sectors))
        return usage_error(std::string(arg) + ": not FIRST-LAST[,FIRST-LAST...]: " + std::string(val));
    } else if (arg == "--heads" || arg == "--spt") {
      if (!drive) return usage_error(std::string(arg) + " needs a --card or --disk before it");
      // The bound keeps the cast to 16 bits exact: 65536 is refused instead of becoming 0.
      if (!need_num(0xFFFF)) return usage_error(std::string(arg) + ": not a number: " + std::string(val));
      (arg == "--heads" ? drive->heads : drive->sectors_per_track) = static_cast<std::uint16_t>(n);
    } else if (!need_num(UINT32_MAX)) {
      // Every option below takes a number up to 4294967295, which keeps the 32-bit casts exact. An
      // unknown option with a text value also ends here, hence the two-sided message.
      return usage_error("unknown option '" + std::string(arg) + "' or not a number: " + std::string(val));
    } else if (arg == "--card-sectors") {
      opt.rec.card.create_sectors = static_cast<std::uint32_t>(n);
    } else if (arg == "--disk-sectors") {
      opt.rec.disk.create_sectors = static_cast<std::uint32_t>(n);
    } else if (arg == "--chunk") {
      // 0 leaves writes unsplit: serve() then sends all that is due.
      opt.serve.chunk = n;
    } else if (arg == "--pace") {
      opt.serve.shape.bytes_per_s = n;
    } else if (arg == "--latency-ms") {
      // Milliseconds to nanoseconds, widened first: the largest value accepted gives about 4.3e15,
      // well within 64 bits.
      opt.serve.shape.latency_ns = static_cast<std::int64_t>(n) * 1'000'000;
    } else if (arg == "--not-ready-at") {
      opt.rec.faults.not_ready_at = static_cast<std::uint32_t>(n);
    } else if (arg == "--wrong-reply-at") {
      opt.rec.faults.wrong_reply_at = static_cast<std::uint32_t>(n);
    } else if (arg == "--missing-reply-at") {
      opt.rec.faults.missing_reply_at = static_cast<std::uint32_t>(n);
    } else if (arg == "--disconnect-at") {
      opt.rec.faults.disconnect_at = static_cast<std::uint32_t>(n);
    } else if (arg == "--corrupt-at") {
      opt.rec.faults.corrupt_at = static_cast<std::uint32_t>(n);
    } else {
      // Reached by an unknown option whose value is a number, such as "--foo 5".
      return usage_error("unknown option '" + std::string(arg) + "'");
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  // Help and version (0) and usage errors (2) leave here, before any image is opened.
  if (const int code = parse(argc, argv, opt); code >= 0) return code;
  vem::emu::Recorder rec(opt.rec);
  if (const auto why = rec.open(); !why.empty()) {
    std::fprintf(stderr, "vememu: %s\n", why.c_str());
    return 1;
  }
  vem::emu::PtyServer pty;
  if (const auto why = pty.open(); !why.empty()) {
    std::fprintf(stderr, "vememu: %s\n", why.c_str());
    return 1;
  }
  // Printed only once the images and the pseudo-terminal are open, so whoever reads the path can
  // connect at once.
  std::printf("%s\n", pty.slave_path().c_str());
  // Into a pipe stdout is buffered, and serve() may run without end, so unflushed the path would
  // not reach a waiting reader.
  std::fflush(stdout);
  // A link taken down by --disconnect-at also returns an empty text, and so exits with 0.
  if (const auto why = pty.serve(rec, opt.serve); !why.empty()) {
    std::fprintf(stderr, "vememu: %s\n", why.c_str());
    return 1;
  }
  return 0;
}
