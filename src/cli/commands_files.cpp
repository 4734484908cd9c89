// Commands of the file exchange: get (">"), put ("<"), rm (DEL), mkdir (MD). Each walks the
// recorder list to the directory, prepares the answers to the questions as the flags say, and
// calls the operation with the items or paths it names, as a press of its own.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <iostream>

#include "app/session.h"
#include "base/cp1250.h"
#include "base/pc_file.h"
#include "base/pc_path.h"
#include "cli/cli.h"
#include "cli/commands_tree.h"
#include "cli/console_ui.h"
#include "cli/core_texts.h"
#include "cli/messages.h"
#include "cli/rec_path.h"
#include "exchange/copy_to_pc.h"
#include "exchange/copy_to_rec.h"
#include "exchange/derived_names.h"
#include "exchange/pc_list.h"
#include "exchange/pc_names.h"
#include "fat/deletion.h"
#include "fat/make_dir.h"
#include "fat/names.h"
#include "model/controls.h"

namespace vem::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kGetUsage = "[--drive D] get [-r] REC_PATH... PC_DIR";
constexpr std::string_view kPutUsage = "[--drive D] put PC_FILE... [REC_DIR] | put -r PC_DIR... [REC_DIR]";
constexpr std::string_view kRmUsage = "[--drive D] rm REC_PATH...";
constexpr std::string_view kMkdirUsage = "[--drive D] mkdir REC_PATH";

int usage_error(std::string_view usage) {
  std::cerr << _("usage: vemctl ") << usage << "\n";
  return 2;
}

// Names from the card in `text` are escaped by the caller (for_terminal, shown).
void warn(const std::string& text) { std::cerr << "vemctl: " << text << "\n"; }

bool path_taken(const std::string& path) { return pc_path_kind(path) != PcPathKind::none; }

void print_notes(Cli& c, const CopyReport& r) {
  c.ui.end_progress();
  for (const Reason& note : r.notes) warn(for_terminal(told(note)));
}

// The save dialog after No: the preset's name with the first letter "B".."S" that names no PC
// file yet, as the recorder side derives names; after Cancel the dialog is cancelled too.
std::optional<std::string> renamed_destination(Cli& c, const SaveRequest& request) {
  if (c.ui.questions.empty() || c.ui.questions.back().answer != Answer::no) return std::nullopt;
  const std::string folder = folder_of(request.preset), name = from_utf8(name_of(request.preset));
  for (int round = 0; round < kDerivedNames; ++round) {
    const std::string path = folder + to_utf8(derived_name(name, round));
    if (!path_taken(path)) return path;
  }
  return std::nullopt;
}

// Why files cannot be written into the PC folder dir, or "" when they can.
std::string unwritable(const std::string& dir) {
  std::error_code ec;
  if (!fs::is_directory(fs_path(dir), ec)) return ec ? dir + ": " + ec.message() : subst(_("%s is not a folder"), {dir});
  if (const int err = pc_writable_folder(dir); err != 0) return dir + ": " + errno_text(err);
  return {};
}

// Says what became of each item that was not simply copied, and counts the outcomes.
struct GetCounts {
  int copied = 0, skipped = 0, failed = 0, not_attempted = 0, verified = 0;
  std::uint64_t bytes = 0;
};

std::uint64_t bytes_copied(const CopyReport& r) {
  std::uint64_t n = 0;
  for (const CopiedFile& f : r.files) n += f.size;
  return n;
}

// Why an item stopped, in the person's terms: a copy that Ctrl-C stopped was interrupted.
std::string stop_reason(const Cli& c, const ItemReport& item) {
  const bool aborted = item.why.code == Why::copy_aborted || item.why.code == Why::get_aborted_in_file;
  if (c.ui.interrupted() && aborted) return _("interrupted");
  return for_terminal(told(item.why));
}

void tell_items(Cli& c, const CopyReport& r, GetCounts& n) {
  print_notes(c, r);
  for (const ItemReport& item : c.session.outcome().items) {
    const std::string name = shown(item.item);
    switch (item.result) {
      case ItemResult::done:
        ++n.copied;
        if (item.renamed) warn(subst(_("%s: stored as %s"), {name, for_terminal(item.stored_as)}));
        break;
      case ItemResult::empty:
        warn(subst(_("%s: empty, no PC file made"), {name}));
        break;
      case ItemResult::skipped:
        ++n.skipped;
        break;
      case ItemResult::incomplete: {
        ++n.failed;
        std::error_code ec;  // the bytes kept count among those that came
        if (const auto kept = fs::file_size(fs_path(item.stored_as), ec); !ec) n.bytes += kept;
        warn(subst(_("%s: incomplete, kept as %s: %s"), {name, for_terminal(item.stored_as), stop_reason(c, item)}));
        break;
      }
      case ItemResult::not_attempted:
        ++n.not_attempted;
        warn(subst(_("%s: not attempted: %s"), {name, stop_reason(c, item)}));
        break;
      default:
        ++n.failed;
        warn(subst(_("%s: failed: %s"), {name, for_terminal(told(item.why))}));
        break;
    }
  }
}

// Enters the directories of a recorder path and leaves its last component (a name or a
// pattern) in `last`; says why and returns false when a directory cannot be entered.
bool enter_parent_of(Cli& c, const std::string& path, std::string& last) {
  std::vector<std::string> dirs = split_rec_path(path);
  last = dirs.empty() ? std::string() : dirs.back();
  if (!dirs.empty()) dirs.pop_back();
  std::string why;
  if (enter_rec_dirs(c, dirs, why)) return true;
  warn(for_terminal(path + ": " + why));
  return false;
}

// The paths of one recorder directory, in the order given.
struct RecGroup {
  std::vector<std::string> dirs;  // the path's directories, from the root
  std::vector<std::string> paths;
  std::vector<std::string> last;  // each path's last part: a name or a pattern
};

std::vector<RecGroup> by_rec_dir(const std::vector<std::string>& paths) {
  std::vector<RecGroup> out;
  for (const std::string& path : paths) {
    std::vector<std::string> dirs = split_rec_path(path);
    const std::string last = dirs.empty() ? std::string() : dirs.back();
    if (!dirs.empty()) dirs.pop_back();
    auto it = std::find_if(out.begin(), out.end(), [&](const RecGroup& g) { return g.dirs == dirs; });
    if (it == out.end()) it = out.insert(out.end(), RecGroup{dirs, {}, {}});
    it->paths.push_back(path);
    it->last.push_back(last);
  }
  return out;
}

// The files a group's paths name, each once, in the order named; a path that names none is
// said and counted. The list is taken once for the group, not once per path.
std::vector<Listed> files_named(Cli& c, const RecGroup& g, GetCounts& n) {
  const ListedItems list(c);
  std::vector<Listed> out;
  std::set<int> taken;  // items by their place in the listing (a long directory's beyond the list's)
  for (std::size_t i = 0; i < g.paths.size(); ++i) {
    const std::vector<Listed> files = list.matching(g.last[i], false);
    if (files.empty()) {
      const bool dirs = !list.matching(g.last[i], true).empty();
      warn(subst(dirs ? _("%s: is a directory (use -r)") : _("%s: no such file on the recorder"),
                 {for_terminal(g.paths[i])}));
      ++n.failed;
    }
    for (const Listed& f : files)
      if (taken.insert(f.index).second) out.push_back(f);
  }
  return out;
}

// The named files, one press of ">" per recorder directory; a directory is entered only when the
// list does not show it already.
int get_files(Cli& c, const std::vector<std::string>& args, const std::string& pc_dir,
              std::chrono::steady_clock::time_point started) {
  GetCounts n;
  std::optional<std::vector<std::string>> shown = std::vector<std::string>{};  // the mount shows the root
  const std::vector<RecGroup> groups = by_rec_dir(args);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const RecGroup& group = groups[g];
    std::string why;
    if (shown != group.dirs) {
      shown.reset();
      if (!enter_rec_dirs(c, group.dirs, why)) {
        for (const std::string& path : group.paths) warn(for_terminal(path + ": " + why));
        n.failed += static_cast<int>(group.paths.size());
        continue;
      }
      shown = group.dirs;
    }
    const std::vector<Listed> files = files_named(c, group, n);
    if (files.empty()) continue;
    const std::vector<DirItem> entries = entries_of(files);
    c.session.run("get", [&] { c.session.tree_copy().get_entries(entries, pc_dir, {chosen_clash(c)}); });
    const CopyReport& r = c.session.copy_to_pc().report();
    tell_items(c, r, n);
    n.verified += r.verified;
    n.bytes += bytes_copied(r);
    if (r.stopped) {
      for (std::size_t rest = g + 1; rest < groups.size(); ++rest)
        for (const std::string& path : groups[rest].paths) {
          warn(subst(_("%s: not attempted: the copy stopped"), {for_terminal(path)}));
          ++n.not_attempted;
        }
      break;
    }
  }
  std::cout << subst(_("%s copied, %s skipped, %s failed"),
                     {std::to_string(n.copied), std::to_string(n.skipped), std::to_string(n.failed)});
  if (n.not_attempted > 0) std::cout << subst(_(", %s not attempted"), {std::to_string(n.not_attempted)});
  std::cout << verified_text(c, n.verified) << bytes_and_time(n.bytes, started) << "\n";
  return n.failed == 0 && n.not_attempted == 0 ? 0 : 1;
}

int get(Cli& c, std::vector<std::string>& args) {
  const auto started = std::chrono::steady_clock::now();
  const bool recursive = take_flag(args, "-r");
  if (args.size() < 2) return usage_error(kGetUsage);
  const std::string pc_dir = args.back();
  args.pop_back();
  if (const std::string why = unwritable(pc_dir); !why.empty()) return c.fail(why);
  int rc = 0;
  if (!mount_drive(c, rc)) return rc;
  c.ui.save_chooser = [&c](const SaveRequest& r) { return renamed_destination(c, r); };
  c.ui.question_context = [&c] { return c.text(ctl::Label12); };
  // The command waits for the PC's disk once, after its last press.
  const std::string folder = utf8_path(fs_path(pc_dir) / "");
  CopyToPc& to_pc = c.session.copy_to_pc();
  to_pc.hold_sync();
  rc = recursive ? get_trees(c, args, folder) : get_files(c, args, folder, started);
  if (const int err = to_pc.release_sync(); err != 0) {
    warn(subst(_("the PC disk could not keep the files: %s"), {errno_text(err)}));
    rc = 1;
  }
  return rc;
}

// The PC files of one folder, in the order given.
struct PcFolder {
  std::string folder;
  std::vector<std::string> paths;
};

std::vector<PcFolder> by_folder(const std::vector<std::string>& files) {
  std::vector<PcFolder> out;
  for (const std::string& f : files) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs_path(f), ec);
    const std::string path = utf8_path((ec ? fs_path(f) : absolute).lexically_normal());
    const std::string folder = folder_of(path);
    auto it = std::find_if(out.begin(), out.end(), [&](const PcFolder& g) { return g.folder == folder; });
    if (it == out.end()) it = out.insert(out.end(), PcFolder{folder, {}});
    it->paths.push_back(path);
  }
  return out;
}

// Says what became of each item of a press of "<", from the copy's own records; counts them.
void tell_put_items(const std::vector<ItemReport>& items, int& copied, int& skipped, int& failed) {
  for (const ItemReport& item : items) {
    const std::string name = shown(item.item);
    switch (item.result) {
      case ItemResult::done:
        ++copied;
        if (item.renamed) warn(subst(_("%s: stored as %s"), {name, shown(item.stored_as)}));
        break;
      case ItemResult::skipped:
        ++skipped;
        break;
      default:
        ++failed;
        warn(name + ": " + for_terminal(told(item.why)));
        break;
    }
  }
}

int put(Cli& c, std::vector<std::string>& args) {
  if (take_flag(args, "-r")) return put_trees(c, args);
  if (args.empty()) return usage_error(kPutUsage);
  // The last argument is the recorder directory unless it names a PC file.
  std::error_code ec;
  std::string rec_dir;
  if (args.size() > 1 && !fs::is_regular_file(fs_path(args.back()), ec)) {
    rec_dir = args.back();
    args.pop_back();
  }
  for (const std::string& f : args) {
    if (fs::is_directory(fs_path(f), ec)) return c.fail(subst(_("%s: is a directory (use -r)"), {f}));
    // A name that is not there, or cannot be looked at, is told in the system's words.
    if (fs::status(fs_path(f), ec).type() == fs::file_type::not_found || ec)
      return c.fail(f + ": " + (ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory)).message());
    if (!fs::is_regular_file(fs_path(f), ec)) return c.fail(subst(_("%s is not a PC file"), {f}));
  }
  int rc = 0;
  if (!mount_drive(c, rc)) return rc;
  std::string why;
  if (!enter_rec_dirs(c, split_rec_path(rec_dir), why)) return c.fail(rec_dir + ": " + why);
  c.ui.question_context = [&c] { return c.text(ctl::Label13); };
  int copied = 0, skipped = 0, failed = 0, verified = 0;
  std::uint64_t bytes = 0;
  const auto started = std::chrono::steady_clock::now();
  // One command is one run: a file written by the press of one folder is never replaced by a
  // file of a later folder whose name becomes the same on the recorder.
  c.session.copy_to_rec().join_presses(true);
  const std::vector<PcFolder> groups = by_folder(args);
  bool stopped = false;
  // One press of "<" per PC folder, as the window makes them.
  for (const PcFolder& group : groups) {
    if (stopped) {
      for (const std::string& path : group.paths)
        warn(subst(_("%s: not attempted: the copy stopped before it"), {path}));
      failed += static_cast<int>(group.paths.size());
      continue;
    }
    c.session.run("put", [&] { c.session.tree_copy().put_files(group.paths, chosen_clash(c)); });
    const std::vector<ItemReport>& items = c.session.outcome().items;
    c.ui.end_progress();
    const CopyReport& r = c.session.copy_to_rec().report();
    tell_put_items(items, copied, skipped, failed);
    verified += r.verified;
    bytes += bytes_copied(r);
    // Files the copy did not take up are failures too.
    const int taken = static_cast<int>(items.size());
    if (taken < static_cast<int>(group.paths.size())) {
      const std::size_t left = group.paths.size() - items.size();
      warn(subst(::ngettext("%s: %s file not taken", "%s: %s files not taken", left),
                 {group.folder, std::to_string(left)}));
      failed += static_cast<int>(group.paths.size()) - taken;
    }
    stopped = c.session.copy_to_rec().report().stopped || c.session.state().sec.Fs_error;
  }
  c.session.copy_to_rec().join_presses(false);
  std::cout << subst(_("%s copied, %s skipped, %s failed"),
                     {std::to_string(copied), std::to_string(skipped), std::to_string(failed)})
            << verified_text(c, verified) << bytes_and_time(bytes, started) << "\n";
  return failed == 0 && copied + skipped == static_cast<int>(args.size()) ? 0 : 1;
}

// The items of the directory shown that match the last part of a path, files and directories.
std::vector<Listed> items_named(Cli& c, const std::string& pattern) {
  std::vector<Listed> all = matching_items(c, pattern, true);
  const std::vector<Listed> files = matching_items(c, pattern, false);
  all.insert(all.end(), files.begin(), files.end());
  return all;
}

int rm(Cli& c, std::vector<std::string>& args) {
  if (args.empty()) return usage_error(kRmUsage);
  int rc = 0;
  if (!mount_drive(c, rc)) return rc;
  int failed = 0;
  for (const std::string& path : args) {
    std::string pattern;
    if (!enter_parent_of(c, path, pattern)) {
      ++failed;
      continue;
    }
    const std::vector<Listed> found = items_named(c, pattern);
    if (found.empty()) {
      warn(subst(_("%s: no such file or directory on the recorder"), {path}));
      ++failed;
      continue;
    }
    // DEL examines one directory per press (reading it rebuilds the list): each directory gets a
    // press of its own, the files one together. Each item is its own entry: a re-read between
    // presses moves the list's items, not the entries.
    std::vector<std::vector<Listed>> presses;
    std::vector<Listed> files;
    for (const Listed& l : found) {
      if (l.directory) {
        presses.push_back({l});
      } else {
        files.push_back(l);
      }
    }
    if (!files.empty()) presses.push_back(files);
    for (const std::vector<Listed>& selected : presses) {
      const std::vector<DirItem> entries = entries_of(selected);
      Deletions done;
      c.session.run("rm", [&] { done = c.session.deletion().delete_entries(entries); });
      // Each item is judged by what DEL did to it, not by the list it left: its record is the
      // one of the same place among the selected items.
      const std::vector<ItemReport>& items = done.items;
      for (std::size_t i = 0; i < selected.size(); ++i) {
        const std::string& n = selected[i].name;
        if (i >= items.size()) {
          warn(subst(_("%s: not deleted (not examined)"), {for_terminal(n)}));
          ++failed;
        } else if (items[i].result != ItemResult::done) {
          warn(for_terminal(n) + ": " + told(items[i].why));
          ++failed;
        }
      }
      if (!done.fat_written) {
        warn(_("the FAT write failed: the space of the deleted files stays taken until the volume is read again"));
        ++failed;
      }
    }
  }
  return failed == 0 ? 0 : 1;
}

int mkdir(Cli& c, std::vector<std::string>& args) {
  if (args.size() != 1) return usage_error(kMkdirUsage);
  std::vector<std::string> dirs = split_rec_path(args[0]);
  if (dirs.empty()) return usage_error(kMkdirUsage);
  const std::string name = dirs.back();
  dirs.pop_back();
  int rc = 0;
  if (!mount_drive(c, rc)) return rc;
  std::string why;
  if (!enter_rec_dirs(c, dirs, why)) return c.fail(args[0] + ": " + why);
  c.session.run("mkdir", [&] { c.session.make_dir().make_dir(from_utf8(name)); });
  // Judged by what MD did; "exists" has had its message box.
  const std::vector<ItemReport>& items = c.session.outcome().items;
  switch (items.empty() ? ItemResult::not_attempted : items.back().result) {
    case ItemResult::done:
      if (items.back().renamed)
        warn(subst(_("%s: made as %s (characters a recorder name cannot hold became _)"),
                   {for_terminal(name), shown(items.back().stored_as)}));
      return 0;
    case ItemResult::exists:
    case ItemResult::no_alias:
      return 1;
    default:
      return c.fail(subst(_("%s: not made (%s)"), {args[0], told(c.session.outcome().failure)}));
  }
}

}  // namespace

void add_file_commands(CommandTable& t) {
  t.push_back({"get", kGetUsage,
               "copy recorder files into a PC folder (\">\"); the last part of a path may be a wildcard: "
               "'NAGRANIA/*'. Existing PC files: --overwrite, --rename (a free name with a letter B..S), "
               "--skip (default). -r: directories too, each with everything under it, into a PC folder of its name",
               true, get, {{"-r", false}}});
  t.push_back({"put", kPutUsage,
               "copy PC files into a recorder directory (\"<\"; the root when REC_DIR is left out). Existing names: "
               "--overwrite, --rename (a new name with a letter B..S), --skip (default). -r: PC folders, each with "
               "its files and subfolders (links not followed), into a recorder directory of its name (MD)",
               true, put, {{"-r", false}}});
  t.push_back(
      {"rm", kRmUsage, "delete recorder files and empty directories (DEL); the last part may be a wildcard", true, rm});
  t.push_back({"mkdir", kMkdirUsage, "make a recorder directory (MD)", true, mkdir});
}

}  // namespace vem::cli
