// Commands of the file exchange: get (">"), put ("<"), rm (DEL), mkdir (MD). Each walks the
// recorder list to the directory, selects, answers the questions as the flags say, and presses
// the window's button.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "app/cp1250.h"
#include "app/session.h"
#include "cli/cli.h"
#include "cli/console_ui.h"
#include "cli/rec_path.h"
#include "exchange/derived_names.h"
#include "exchange/pc_list.h"

namespace vem::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kGetUsage = "[--drive D] get REC_PATH... PC_DIR";

int usage_error(std::string_view usage) {
  std::cerr << "usage: vemctl " << usage << "\n";
  return 2;
}

void warn(const std::string& text) { std::cerr << "vemctl: " << text << "\n"; }

bool path_taken(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

// The flags answer "Overwrite"; without one an interactive terminal is asked.
void answer_overwrite(Cli& c) {
  if (c.opt.overwrite) c.ui.answers["Overwrite"] = *c.opt.overwrite;
}

void print_notes(Cli& c, const CopyReport& r) {
  for (const std::string& note : r.notes) warn(to_utf8(note));
  c.ui.end_progress();
}

// The save dialog after No: the preset's name with the first letter "B".."S" that names no PC
// file yet, as the recorder side derives names; after Cancel the dialog is cancelled too.
std::optional<std::string> renamed_destination(Cli& c, const SaveRequest& request) {
  if (c.ui.last_answer != Answer::no) return std::nullopt;
  const std::string folder = folder_of(request.preset), name = from_utf8(name_of(request.preset));
  for (int round = 0; round < kDerivedNames; ++round) {
    const std::string path = folder + to_utf8(derived_name(name, round));
    if (!path_taken(path)) return path;
  }
  return std::nullopt;
}

// "Open Files" in the PC folder, so that Pc_dir becomes it. A person selects the folder's files
// (the PC list then shows them); in a folder without files they type the name of the file about
// to be fetched into the dialog's name field, which takes a name that does not exist yet.
void open_pc_folder(Cli& c, const std::string& dir, const std::string& typed_name) {
  std::vector<std::string> paths;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file(ec)) paths.push_back(e.path().string());
  std::sort(paths.begin(), paths.end());
  if (paths.empty()) paths.push_back((fs::path(dir) / typed_name).string());
  c.ui.open_answers.push_back(paths);
  c.press("Button23Click");
}

int get(Cli& c, std::vector<std::string>& args) {
  if (args.size() < 2) return usage_error(kGetUsage);
  const std::string pc_dir = args.back();
  args.pop_back();
  std::error_code ec;
  if (!fs::is_directory(pc_dir, ec)) return c.fail(pc_dir + " is not a folder");
  int rc = 0;
  if (!mount_drive(c, rc)) return rc;
  answer_overwrite(c);
  c.ui.save_chooser = [&c](const SaveRequest& r) { return renamed_destination(c, r); };
  c.ui.question_context = [&c] { return c.text("Label12"); };
  int copied = 0, skipped = 0, failed = 0;
  bool folder_open = false;
  for (const std::string& path : args) {
    std::vector<std::string> dirs = split_rec_path(path);
    const std::string pattern = dirs.empty() ? std::string() : dirs.back();
    if (!dirs.empty()) dirs.pop_back();
    std::string why;
    if (!enter_rec_dirs(c, dirs, why)) {
      warn(path + ": " + why);
      ++failed;
      continue;
    }
    const std::vector<Listed> files = matching_items(c, pattern, false);
    if (files.empty()) {
      warn(path + ": no such file on the recorder");
      ++failed;
      continue;
    }
    if (!folder_open) open_pc_folder(c, pc_dir, files.front().name);
    folder_open = true;
    select_rec_items(c, files);
    c.press("Button24Click");
    const CopyReport& r = c.session.copy_to_pc().report();
    print_notes(c, r);
    copied += r.copied;
    skipped += r.skipped;
    failed += r.failed;
    if (r.stopped) break;
  }
  std::cout << copied << " copied, " << skipped << " skipped, " << failed << " failed\n";
  return failed == 0 ? 0 : 1;
}

}  // namespace

void add_file_commands(CommandTable& t) {
  t.push_back({"get", kGetUsage,
               "copy recorder files into a PC folder (\">\"); the last part of a path may be a wildcard: "
               "'NAGRANIA/*'. Existing PC files: --overwrite, --rename (a free name with a letter B..S), "
               "--skip (default)",
               true, get});
}

}  // namespace vem::cli
