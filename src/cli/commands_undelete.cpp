// vemctl undelete: the files DEL removed from a directory, whether their data can still be had,
// and bringing them back: copied to the PC (the card is not written), or put back in place.

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/session.h"
#include "base/cp1250.h"
#include "base/pc_file.h"
#include "base/pc_path.h"
#include "cli/cli.h"
#include "cli/console_ui.h"
#include "cli/core_texts.h"
#include "cli/entry_texts.h"
#include "cli/messages.h"
#include "cli/rec_path.h"
#include "exchange/pc_names.h"
#include "fat/dir_search.h"
#include "fat/undelete.h"
#include "fat/volume.h"

namespace vem::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage =
    "[--drive D] undelete [DIR] | undelete REC_PATH... PC_DIR | undelete --in-place REC_PATH...";

int usage_error() {
  std::cerr << _("usage: vemctl ") << kUsage << "\n";
  return 2;
}

const char* recovery_text(Recovery r) {
  switch (r) {
    case Recovery::recoverable:
      return _("recoverable");
    case Recovery::partly_overwritten:
      return _("partly overwritten");
    case Recovery::overwritten:
      return _("overwritten");
  }
  return "";
}

std::vector<DeletedFile> deleted_here(Cli& c) {
  const State& st = c.session.state();
  return deleted_files(DirView::of(st), st);
}

int list(Cli& c, const std::string& dir) {
  int rc = 0;
  if (!mount_drive(c, rc)) return rc;
  std::string why;
  if (!enter_rec_dirs(c, split_rec_path(dir), why)) return c.fail(why);
  const DirView view = DirView::of(c.session.state());
  for (const DeletedFile& f : deleted_here(c)) {
    char size[16];
    std::snprintf(size, sizeof size, "%10u", static_cast<unsigned>(f.size));
    // Names come from the card: shown escaped.
    std::cout << recovery_text(f.recovery) << "  " << size << "  " << written_at(view.entry(f.index)) << "  "
              << shown(f.name) << "\n";
  }
  return 0;
}

// The deleted file a name given on the line stands for, and the first byte its 8.3 name gets: a
// long name, or the 8.3 name with the first byte the checksum gives back; a file without a long
// name by its 8.3 name, whose lost first letter the name gives. The first recoverable one of
// those that match, else the first.
struct Chosen {
  DeletedFile file;
  std::uint8_t first_byte = 0;
  std::string name;  // Windows-1250: the name it goes back under
};

std::optional<Chosen> choose(Cli& c, const std::string& sought) {
  const DirView dir = DirView::of(c.session.state());
  std::optional<Chosen> found;
  for (const DeletedFile& f : deleted_here(c)) {
    std::optional<Chosen> match;
    if (f.is_long && (same_shown_name(sought, f.name) ||
                      (f.first_byte && same_shown_name(sought, short_name_with(dir, f, f.first_byte))))) {
      match = Chosen{f, f.first_byte, f.name};
    } else if (!f.is_long && !sought.empty()) {
      const auto first = static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(sought[0])));
      const std::string name = short_name_with(dir, f, first);
      if (same_shown_name(sought, name)) match = Chosen{f, first, name};
    }
    if (match && (!found || (found->file.recovery != Recovery::recoverable && f.recovery == Recovery::recoverable)))
      found = match;
  }
  return found;
}

// The file's bytes, read from its clusters in a row, into a new PC file in `folder`, written as
// get writes one: under a temporary name, put in place when whole and on the disk, never over a
// file or a link that is there.
std::string copy_out(Cli& c, const Chosen& chosen, const std::string& folder) {
  State& st = c.session.state();
  const std::string path = folder + to_utf8(pc_name_for(chosen.name).name);
  if (pc_path_kind(path) != PcPathKind::none) return subst(_("%s is there already"), {path});
  PcFile out;
  if (!out.create_temp_beside(path)) return path + ": " + errno_text(out.error());
  const std::string temp = out.path();
  std::string why;
  const DeletedFile& f = chosen.file;
  const std::uint32_t first = f.size ? cluster_lba(st, f.cluster) : 0;
  const std::uint32_t sectors = static_cast<std::uint32_t>((std::uint64_t{f.size} + kSector - 1) / kSector);
  for (std::uint32_t done = 0; done < sectors && why.empty();) {
    const std::uint32_t n = std::min<std::uint32_t>(sectors - done, kMaxTransferSectors);
    if (const SectorResult r = read_checked(st, c.session.sectors(), first + done, first + done + n - 1); !r) {
      why = subst(_("reading it failed: %s"), {told(r.why)});
      break;
    }
    const std::size_t bytes = std::min<std::uint64_t>(std::uint64_t{n} * kSector, f.size - std::uint64_t{done} * kSector);
    if (out.write(st.Sec_buf.data(), bytes) != bytes) why = path + ": " + errno_text(out.error());
    done += n;
  }
  if (why.empty() && !out.flush()) why = path + ": " + errno_text(out.error());
  out.close();
  if (why.empty())
    if (const int rc = pc_rename(temp, path, false); rc != 0) why = path + ": " + errno_text(rc);
  if (!why.empty()) {
    fs::remove(fs_path(temp));
    return why;
  }
  if (const int rc = sync_folder(folder); rc != 0) return path + ": " + errno_text(rc);
  return {};
}

// Each REC_PATH brought back, to the PC folder or (folder empty) in place.
int bring_back(Cli& c, const std::vector<std::string>& paths, const std::string& folder) {
  int rc = 0;
  if (!mount_drive(c, rc)) return rc;
  int failed = 0;
  for (const std::string& given : paths) {
    std::vector<std::string> parts = split_rec_path(given);
    const std::string last = parts.empty() ? std::string() : parts.back();
    if (!parts.empty()) parts.pop_back();
    std::string why;
    if (!enter_rec_dirs(c, parts, why)) {
      c.fail(why);
      ++failed;
      continue;
    }
    const std::optional<Chosen> chosen = choose(c, from_utf8(last));
    if (!chosen) {
      why = _("no deleted file of that name");
    } else if (chosen->file.recovery != Recovery::recoverable) {
      why = subst(_("it is %s"), {recovery_text(chosen->file.recovery)});
    } else if (!folder.empty()) {
      why = copy_out(c, *chosen, folder);
    } else {
      UndeleteResult r;
      c.session.run("undelete", [&] {
        r = undelete_in_place(c.session.state(), c.session.writeback(), chosen->file, chosen->first_byte);
      });
      if (!r) why = told(r.why);
    }
    if (!why.empty()) {
      c.fail(subst(_("%s: not brought back: %s"), {given, why}));
      ++failed;
    } else {
      std::cout << subst(_("%s: brought back"), {shown(chosen->name)}) << "\n";
    }
  }
  return failed ? 1 : 0;
}

int undelete(Cli& c, std::vector<std::string>& args) {
  const bool in_place = take_flag(args, "--in-place");
  for (const std::string& a : args)
    if (a.starts_with("-")) return usage_error();
  if (in_place) return args.empty() ? usage_error() : bring_back(c, args, {});
  if (args.size() <= 1) return list(c, args.empty() ? std::string() : args[0]);
  const std::string folder = utf8_path(fs_path(args.back()) / "");
  std::error_code ec;
  if (!fs::is_directory(fs_path(folder), ec)) return c.fail(subst(_("%s is not a folder"), {args.back()}));
  args.pop_back();
  return bring_back(c, args, folder);
}

}  // namespace

void add_rescue_commands(CommandTable& t) {
  t.push_back({"undelete", kUsage,
               "the files DEL removed from a directory: whether their data is still there (recoverable, partly "
               "overwritten, overwritten), size, last write and name; with REC_PATH... PC_DIR a recoverable file is "
               "copied to the PC (the card is not written); --in-place puts it back on the card",
               true, undelete, {{"--in-place", false}}});
}

}  // namespace vem::cli
