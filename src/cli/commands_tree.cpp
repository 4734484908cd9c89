/*
 * Copies whole directory trees between the PC and the recorder and turns the outcome into a
 * summary line and an exit code. Both directions work out their arguments, enter the recorder
 * directory and hand the copying to the session's tree copy inside a session run. The report of
 * that run is then printed as notes and added to a Totals, whose finish gives the command's
 * result. Getting makes one run per recorder path, while putting makes a single run for the whole
 * list of folders.
 */
#include "cli/commands_tree.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/session.h"
#include "base/cp1250.h"
#include "base/pc_path.h"
#include "cli/console_ui.h"
#include "cli/core_texts.h"
#include "cli/messages.h"
#include "cli/rec_path.h"
#include "exchange/tree_copy.h"
#include "model/controls.h"

namespace vem::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPutTreeUsage = "[--drive D] put -r PC_DIR... [REC_DIR]";

using Clock = std::chrono::steady_clock;

// What the copies of one command did, added up.
struct Totals {
  TreeReport sum;
  Clock::time_point started = Clock::now();

  void add(const TreeReport& r) {
    sum.dirs_made += r.dirs_made;
    sum.copied += r.copied;
    sum.skipped += r.skipped;
    sum.failed += r.failed;
    sum.verified += r.verified;
    sum.empty += r.empty;
    sum.bytes += r.bytes;
    // Once one report says stopped the sum stays stopped, whatever later reports say.
    sum.stopped = sum.stopped || r.stopped;
  }
  int finish(const Cli& c) const {
    c.ui.end_progress();
    std::cout << subst(_("%s directories made, %s copied, %s skipped, %s failed"),
                       {std::to_string(sum.dirs_made), std::to_string(sum.copied), std::to_string(sum.skipped),
                        std::to_string(sum.failed)})
              << verified_text(c, sum.verified) << bytes_and_time(sum.bytes, started);
    if (sum.empty)
      std::cout << subst(_("; %s empty files left out, as \">\" leaves them"), {std::to_string(sum.empty)});
    if (sum.stopped) std::cout << _("; stopped before the end");
    std::cout << "\n";
    // Skipped and empty files still give 0; one failure or a stop gives 1.
    return sum.failed == 0 && !sum.stopped ? 0 : 1;
  }
};

void print_notes(const TreeReport& r, Cli& c) {
  // The progress line is ended first so that the notes don't run into it.
  c.ui.end_progress();
  for (const Reason& note : r.notes) std::cerr << "vemctl: " << for_terminal(told(note)) << "\n";
}

// The progress line counts the bytes of the whole tree.
void count_whole_tree(Cli& c) {
  const TreeCopy& tree = c.session.tree_copy();
  c.ui.progress_whole = [&tree] { return ProgressLine::Whole{tree.bytes_done(), tree.bytes_total()}; };
}

}  // namespace

// An unset option means ask; a set one, even when it holds false, is an answer already given.
Clash chosen_clash(const Cli& c) { return c.opt.overwrite ? clash_answered(*c.opt.overwrite) : Clash::ask; }

std::string verified_text(const Cli& c, int verified) {
  return c.opt.verify ? subst(_(", %s verified"), {std::to_string(verified)}) : std::string();
}

int get_trees(Cli& c, std::vector<std::string>& rec_paths, const std::string& pc_dir) {
  Totals totals;
  // The command itself is the answer to the window's question about the size of the trees.
  const TreeChoices choices{chosen_clash(c), true};
  count_whole_tree(c);
  for (const std::string& path : rec_paths) {
    // The last part of the path is the pattern to match, and the parts before it are the
    // directories to enter. A path without parts gives an empty pattern.
    std::vector<std::string> dirs = split_rec_path(path);
    const std::string pattern = dirs.empty() ? std::string() : dirs.back();
    if (!dirs.empty()) dirs.pop_back();
    std::string why;
    if (!enter_rec_dirs(c, dirs, why)) {
      std::cerr << "vemctl: " << for_terminal(path) << ": " << for_terminal(why) << "\n";
      // A path that can't be entered counts as one failure, so the remaining paths are still
      // copied but the command returns 1.
      ++totals.sum.failed;
      continue;
    }
    std::vector<Listed> items = matching_items(c, pattern, true);
    const std::vector<Listed> files = matching_items(c, pattern, false);
    items.insert(items.end(), files.begin(), files.end());
    // The parent entry would pull in the tree above. It goes before the empty test, so a pattern
    // matching nothing else is reported as not found.
    std::erase_if(items, [](const Listed& l) { return l.name == ".."; });
    if (items.empty()) {
      std::cerr << "vemctl: " << subst(_("%s: no such directory or file on the recorder"), {for_terminal(path)})
                << "\n";
      ++totals.sum.failed;
      continue;
    }
    const std::vector<DirItem> entries = entries_of(items);
    c.session.run("get", [&] { c.session.tree_copy().get_entries(entries, pc_dir, choices); });
    const TreeReport& r = c.session.tree_copy().report();
    print_notes(r, c);
    totals.add(r);
    // The stopped report is already in the totals, so the summary includes what was copied before
    // the stop.
    if (r.stopped) break;
  }
  c.ui.progress_whole = nullptr;
  return totals.finish(c);
}

int put_trees(Cli& c, std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << _("usage: vemctl ") << kPutTreeUsage << "\n";
    return 2;
  }
  // The last argument is the recorder directory unless it names a PC folder.
  std::error_code ec;
  std::string rec_dir;
  // With two arguments A and B, B is a further source if it is a PC folder, else the recorder
  // directory. A lone argument is always a source.
  if (args.size() > 1 && !fs::is_directory(fs_path(args.back()), ec)) {
    rec_dir = args.back();
    args.pop_back();
  }
  std::vector<std::string> folders;
  for (const std::string& f : args) {
    // Every folder is checked before the drive is mounted, so a wrong name ends the command with
    // nothing copied.
    if (!fs::is_directory(fs_path(f), ec)) return c.fail(subst(_("%s is not a PC folder"), {f}));
    const fs::path absolute = fs::absolute(fs_path(f), ec);
    // Given "." in /home/u, this yields /home/u/, a path that carries the folder's real name. If
    // no absolute path can be had, the path as given is used.
    folders.push_back(utf8_path((ec ? fs_path(f) : absolute).lexically_normal()));
  }
  int rc = 0;
  if (!mount_drive(c, rc)) return rc;
  std::string why;
  if (!enter_rec_dirs(c, split_rec_path(rec_dir), why)) return c.fail(rec_dir + ": " + why);
  c.ui.question_context = [&c] { return c.text(ctl::Label13); };
  Totals totals;
  count_whole_tree(c);
  // One press, so that a tick of Timer1 or an ABORT during a long walk adds to its record rather
  // than starting another (which took the records of the files copied before it).
  c.session.run("put", [&] { c.session.tree_copy().put_trees(folders, chosen_clash(c)); });
  c.ui.progress_whole = nullptr;
  const TreeReport& r = c.session.tree_copy().report();
  print_notes(r, c);
  totals.add(r);
  return totals.finish(c);
}

}  // namespace vem::cli
