#include "cli/commands_tree.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/session.h"
#include "base/cp1250.h"
#include "cli/console_ui.h"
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
    sum.stopped = sum.stopped || r.stopped;
  }
  int finish(const Cli& c) const {
    c.ui.end_progress();
    const double s = std::chrono::duration<double>(Clock::now() - started).count();
    char time[32];
    std::snprintf(time, sizeof time, "%.1f s", s);
    std::cout << sum.dirs_made << " directories made, " << sum.copied << " copied, " << sum.skipped << " skipped, "
              << sum.failed << " failed" << verified_text(c, sum.verified) << ", " << sum.bytes << " bytes in " << time;
    if (sum.empty) std::cout << "; " << sum.empty << " empty files left out, as \">\" leaves them";
    if (sum.stopped) std::cout << "; stopped before the end";
    std::cout << "\n";
    return sum.failed == 0 && !sum.stopped ? 0 : 1;
  }
};

void print_notes(const TreeReport& r, Cli& c) {
  c.ui.end_progress();
  for (const std::string& note : r.notes) std::cerr << "vemctl: " << shown(note) << "\n";
}

std::string megabytes(std::uint64_t bytes) {
  char out[32];
  std::snprintf(out, sizeof out, "%.1f", static_cast<double>(bytes) / 1e6);
  return out;
}

// "[#######             ]  35%  12.3 / 35.1 MB"
void show_bar(Cli& c) {
  const TreeCopy& tree = c.session.tree_copy();
  c.ui.progress_text = [&tree] {
    constexpr int kWidth = 30;
    const std::uint64_t total = tree.bytes_total(), done = tree.bytes_done();
    const int filled = total ? static_cast<int>(done * kWidth / total) : 0;
    const int percent = total ? static_cast<int>(done * 100 / total) : 0;
    return "[" + std::string(filled, '#') + std::string(kWidth - filled, ' ') + "] " + std::to_string(percent) + "%  " +
           megabytes(done) + " / " + megabytes(total) + " MB";
  };
}

}  // namespace

std::string verified_text(const Cli& c, int verified) {
  return c.opt.verify ? ", " + std::to_string(verified) + " verified" : std::string();
}

int get_trees(Cli& c, std::vector<std::string>& rec_paths, const std::string& pc_dir) {
  Totals totals;
  // The command itself is the answer to the window's question about the size of the trees.
  c.ui.answers["Copy tree"] = Answer::yes;
  show_bar(c);
  for (const std::string& path : rec_paths) {
    std::vector<std::string> dirs = split_rec_path(path);
    const std::string pattern = dirs.empty() ? std::string() : dirs.back();
    if (!dirs.empty()) dirs.pop_back();
    std::string why;
    if (!enter_rec_dirs(c, dirs, why)) {
      std::cerr << "vemctl: " << for_terminal(path) << ": " << for_terminal(why) << "\n";
      ++totals.sum.failed;
      continue;
    }
    std::vector<Listed> items = matching_items(c, pattern, true);
    const std::vector<Listed> files = matching_items(c, pattern, false);
    items.insert(items.end(), files.begin(), files.end());
    std::erase_if(items, [](const Listed& l) { return l.name == ".."; });
    if (items.empty()) {
      std::cerr << "vemctl: " << for_terminal(path) << ": no such directory or file on the recorder\n";
      ++totals.sum.failed;
      continue;
    }
    const std::vector<std::string> texts = listed_texts(c, items);
    c.session.run("get", [&] { c.session.tree_copy().get_entries(texts, pc_dir); });
    const TreeReport& r = c.session.tree_copy().report();
    print_notes(r, c);
    totals.add(r);
    if (r.stopped) break;
  }
  c.ui.progress_text = nullptr;
  return totals.finish(c);
}

int put_trees(Cli& c, std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << "usage: vemctl " << kPutTreeUsage << "\n";
    return 2;
  }
  // The last argument is the recorder directory unless it names a PC folder.
  std::error_code ec;
  std::string rec_dir;
  if (args.size() > 1 && !fs::is_directory(args.back(), ec)) {
    rec_dir = args.back();
    args.pop_back();
  }
  std::vector<std::string> folders;
  for (const std::string& f : args) {
    if (!fs::is_directory(f, ec)) return c.fail(f + " is not a PC folder");
    const fs::path absolute = fs::absolute(f, ec);
    folders.push_back((ec ? fs::path(f) : absolute).lexically_normal().string());
  }
  int rc = 0;
  if (!mount_drive(c, rc)) return rc;
  std::string why;
  if (!enter_rec_dirs(c, split_rec_path(rec_dir), why)) return c.fail(rec_dir + ": " + why);
  if (c.opt.overwrite) c.ui.answers["Overwrite"] = *c.opt.overwrite;
  c.ui.question_context = [&c] { return c.text(ctl::Label13); };
  Totals totals;
  show_bar(c);
  c.session.tree_copy().put_trees(folders);
  c.ui.progress_text = nullptr;
  const TreeReport& r = c.session.tree_copy().report();
  print_notes(r, c);
  totals.add(r);
  return totals.finish(c);
}

}  // namespace vem::cli
