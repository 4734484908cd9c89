// Every write operation interrupted at each of its sector requests in turn, by each kind of link
// fault; the volume is judged afterwards by fsck.fat (through either FAT) and mtools: lost
// clusters are the only damage allowed, files nobody touched keep their bytes, a replaced file is
// the old one or the new one, a new file is absent or whole. What the run said is judged too:
// an item it calls done is on the volume under its own name and whole, any other item is absent
// (or the old one) unless the run said it cannot know, and a press that left an item undone
// says it failed. The files of one "<" go out as a group (their data, then the FATs, then the
// directory sectors once): a stop leaves those of the last commit listed and whole, and names
// every other one with the reason it is not listed.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/cp1250.h"
#include "fat/dir_listing.h"
#include "fat/lookup.h"
#include "fat/rename.h"
#include "model/controls.h"
#include "support/emu_session.h"
#include "support/fault_judge.h"
#include "support/mtools.h"
#include "support/volume_judge.h"

namespace vem::test {
namespace {

enum class Op {
  copy_new,
  copy_past_commit_bound,
  copy_into_growing_dir,
  copy_overwrite,
  copy_overwrite_in_new_slots,
  copy_overwrite_in_full_subdir,
  delete_in_root,
  delete_across_sectors,
  delete_in_subdir,
  make_dir,
  make_dir_in_growing_dir,
  rename_in_dir,
  rename_across,
  rename_replacing,
  new_partition,
  quick_format
};
enum class Fault { not_ready, wrong_reply, missing_reply, disconnect };

struct Case {
  Op op;
  Fault fault;
};

std::string op_name(Op op) {
  switch (op) {
    case Op::copy_new:
      return "CopyNew";
    case Op::copy_past_commit_bound:
      return "CopyPastCommitBound";
    case Op::copy_into_growing_dir:
      return "CopyIntoGrowingDir";
    case Op::copy_overwrite:
      return "CopyOverwrite";
    case Op::copy_overwrite_in_new_slots:
      return "CopyOverwriteInNewSlots";
    case Op::copy_overwrite_in_full_subdir:
      return "CopyOverwriteInFullSubdir";
    case Op::delete_in_root:
      return "DeleteInRoot";
    case Op::delete_across_sectors:
      return "DeleteAcrossSectors";
    case Op::delete_in_subdir:
      return "DeleteInSubdir";
    case Op::make_dir:
      return "MakeDir";
    case Op::make_dir_in_growing_dir:
      return "MakeDirInGrowingDir";
    case Op::rename_in_dir:
      return "RenameInDir";
    case Op::rename_across:
      return "RenameAcross";
    case Op::rename_replacing:
      return "RenameReplacing";
    case Op::new_partition:
      return "NewPartition";
    case Op::quick_format:
      return "QuickFormat";
  }
  return "";
}

std::string fault_name(Fault f) {
  switch (f) {
    case Fault::not_ready:
      return "NotReady";
    case Fault::wrong_reply:
      return "WrongReply";
    case Fault::missing_reply:
      return "MissingReply";
    case Fault::disconnect:
      return "Disconnect";
  }
  return "";
}

void PrintTo(const Case& c, std::ostream* os) { *os << op_name(c.op) << " with " << fault_name(c.fault); }

emu::Faults fault_at(Fault f, std::uint32_t request) {
  emu::Faults out;
  switch (f) {
    case Fault::not_ready:
      out.not_ready_at = request;
      break;
    case Fault::wrong_reply:
      out.wrong_reply_at = request;
      break;
    case Fault::missing_reply:
      out.missing_reply_at = request;
      break;
    case Fault::disconnect:
      out.disconnect_at = request;
      break;
  }
  return out;
}

constexpr std::uint32_t kSmallVolume = 4400;  // sectors: FAT16 with a few more clusters than it needs
constexpr std::uint32_t kCardForPartition = 40000;

const std::string kOld = "Stary plik z długą nazwą.wav";
const std::string kSub = "NAGRANIA/ścieżka 1.pcm";
const std::string kGrowing = "NAGRANIA/";

// The 8.3 file TARGET.TXT, in the last slot of a root sector or of the full one-sector NAGRANIA,
// replaced by "Target.txt", which needs a long-name entry and so two new slots.
const std::string kTarget = "TARGET.TXT";
const std::string kTargetNew = "Target.txt";
bool overwrites_target(Op op) { return op == Op::copy_overwrite_in_new_slots || op == Op::copy_overwrite_in_full_subdir; }
bool into_growing_dir(Op op) {
  return op == Op::copy_into_growing_dir || op == Op::make_dir_in_growing_dir || op == Op::copy_overwrite_in_full_subdir;
}
bool copies(Op op) {
  return op == Op::copy_new || op == Op::copy_past_commit_bound || op == Op::copy_into_growing_dir ||
         op == Op::copy_overwrite || overwrites_target(op);
}
// The PC file a copy puts over a recorder file of its name; none for the copies of new files.
std::string overwriting(Op op) { return op == Op::copy_overwrite ? "SONG.WAV" : overwrites_target(op) ? kTargetNew : ""; }
// The group of "<" commits once 4 MiB of it are out: a file past that goes first, then the two
// after it in a commit of their own.
constexpr std::size_t kPastCommitBound = (4u << 20) + 300000;

class WriteFaultsTest : public EmuSessionTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    EmuSessionTest::SetUp();
    // The PC files live in the session's own folder, which the fixture removes.
    pc = path("pc/");
    std::filesystem::create_directories(pc);
    // The long-named new file spans more clusters than one request carries.
    new_files = {{"Nowe nagranie.wav", make_pc_file(pc + "Nowe nagranie.wav", 60000, 1)},
                 {"NEW.TXT", make_pc_file(pc + "NEW.TXT", 100, 2)},
                 {"SONG.WAV", make_pc_file(pc + "SONG.WAV", 1800, 3)}};
    if (GetParam().op == Op::copy_past_commit_bound)
      new_files["Duzy nagranie.wav"] = make_pc_file(pc + "Duzy nagranie.wav", kPastCommitBound, 4);
    if (overwrites_target(GetParam().op)) new_files[kTargetNew] = make_pc_file(pc + kTargetNew, 3000, 5);
    GetParam().op == Op::new_partition ? make_program_card() : make_tool_card();
    before = volume_tree(spec(templ));
  }

  // A card with a volume made by mkfs.fat and files put by mtools.
  void make_tool_card() {
    templ = path("template.img");
    ToolVolume vol(templ, GetParam().op == Op::copy_past_commit_bound ? 16000 : kSmallVolume, 1);
    fill(templ);
  }
  // A card whose volume the program made itself (as New partition makes it again), with files.
  void make_program_card() {
    start(drives(kCardForPartition, 0));
    make(0);
    ASSERT_EQ(st().vol.Vol_mounted, 1);
    session.reset();
    templ = path("template.img");
    ASSERT_EQ(run("cp --sparse=always " + q(card_image) + " " + q(templ)).code, 0);
    fill(templ);
  }
  // Files of every kind the operations meet: long and 8.3 names, a subdirectory, an empty
  // directory, a hole left by a deleted file in front of used clusters.
  void fill(const std::string& image) {
    const std::string img = "-i " + q(spec(image));
    auto mt = [&](const std::string& command) {
      const Outcome r = run("MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8 " + command);
      ASSERT_EQ(r.code, 0) << command << "\n" << r.output;
    };
    auto file = [&](const std::string& name, std::size_t size, unsigned seed) {
      make_pc_file(pc + "put", size, seed);
      mt("mcopy " + q(pc + "put") + " " + img + " " + q("::" + name));
    };
    auto fillers = [&](char letter) {
      for (int i = 0; i < 10; ++i) file(std::string(1, letter) + std::to_string(i) + ".BIN", 40 * i, 20 + i);
    };
    // Root slots: "Nagranie 1.wav" 0-2, SONG.WAV 3, fillers 4-13, kOld 14-17 (its long-name entries in
    // the sector before its short entry), F1.BIN 18 (deleted), NAGRANIA 19, PUSTY 20, fillers
    // 21-30; a new long name then goes into 31-33, across the next sector boundary too.
    file("Nagranie 1.wav", 5000, 10);
    file("SONG.WAV", 700, 11);
    fillers('A');
    file(kOld, 3000, 12);
    file("F1.BIN", 600, 13);
    mt("mmd " + img + " ::NAGRANIA");
    file(kSub, 1500, 14);
    file("NAGRANIA/inny.txt", 100, 15);
    // NAGRANIA's one cluster (16 slots: ".", "..", 2 for the long name, inny.txt, which mtools
    // keeps in one slot by the case bits, and the fillers) has its last slot free when the new
    // long name comes (for "<" after NEW.TXT): the name takes it and the first slots of the
    // cluster the directory grows by.
    const Op op = GetParam().op;
    const int fillers_in_sub = op == Op::make_dir_in_growing_dir || op == Op::copy_overwrite_in_full_subdir ? 10 : 9;
    for (int i = 0; i < fillers_in_sub; ++i) file("NAGRANIA/C" + std::to_string(i) + ".BIN", 30 * i, 40 + i);
    if (op == Op::copy_overwrite_in_full_subdir) file(kGrowing + kTarget, 5000, 16);  // NAGRANIA's slot 15
    mt("mmd " + img + " ::PUSTY");
    fillers('B');
    if (op == Op::copy_overwrite_in_new_slots) file(kTarget, 5000, 16);  // root slot 31
    mt("mdel " + img + " ::F1.BIN");  // a hole in front of used clusters
  }

  static std::string spec(const std::string& image) { return image + "@@63S"; }

  // Runs the operation on a fresh copy of the template with these faults; the number of sector
  // requests the operation made (those before it, the mount's, are in `before_op`).
  std::uint32_t run_op(const emu::Faults& faults, std::uint32_t& before_op) {
    said = {};
    session.reset();
    EXPECT_EQ(run("cp --sparse=always " + q(templ) + " " + q(card_image)).code, 0);
    start(card_image, "", faults);
    ui = ScriptedUi{};
    ident(0);
    const Op op = GetParam().op;
    if (copies(op)) {
      std::vector<std::string> chosen;
      for (const auto& [name, bytes] : new_files)
        if (overwriting(op).empty() ? name != "SONG.WAV" : name == overwriting(op)) chosen.push_back(pc + name);
      ui.open_answers.push_back(chosen);
      session->dispatch(ctl::Button23Click);
      for (int i = 0; i < form().item_count(ctl::ListBox2); ++i) form().set_selected(ctl::ListBox2, i, true);
      session->dispatch(ctl::ListBox2Click);
    }
    if (op == Op::delete_in_subdir || op == Op::rename_across || into_growing_dir(op)) enter("NAGRANIA.   ");
    std::optional<EntryPlace> moved;
    if (op == Op::rename_in_dir || op == Op::rename_across || op == Op::rename_replacing) moved = place_of(renamed());
    before_op = sector_requests();
    switch (op) {
      case Op::copy_new:
      case Op::copy_past_commit_bound:
      case Op::copy_into_growing_dir:
        session->dispatch(ctl::Button25Click);
        break;
      case Op::copy_overwrite:
      case Op::copy_overwrite_in_new_slots:
      case Op::copy_overwrite_in_full_subdir:
        ui.yes_no_cancel = {Answer::yes};
        session->dispatch(ctl::Button25Click);
        break;
      case Op::delete_in_root:
      case Op::delete_across_sectors:
      case Op::delete_in_subdir: {
        const std::string name = doomed().substr(doomed().find('/') + 1);
        const int i = find_item(from_utf8(name));
        if (i >= 0) {
          click(from_utf8(name));
          session->dispatch(ctl::Button10Click);
        }
        break;
      }
      case Op::make_dir:
      case Op::make_dir_in_growing_dir:
        form().set_text(ctl::Edit12, "Nowy katalog");
        session->dispatch(ctl::Button11Click);
        break;
      case Op::rename_in_dir:
      case Op::rename_across:
      case Op::rename_replacing: {
        EXPECT_TRUE(moved);
        if (moved) session->run("rename", [&] { session->rename().move(*moved, 0, from_utf8(new_name())); });
        break;
      }
      case Op::new_partition:
        make(0);
        break;
      case Op::quick_format:
        ui.yes_no = {true};
        session->dispatch(ctl::Button26Click);
        break;
    }
    const std::uint32_t made = sector_requests() - before_op;
    said = session->outcome();
    session.reset();
    return made;
  }

  // The entry of the directory shown listed under this name (UTF-8).
  std::optional<EntryPlace> place_of(const std::string& path) {
    const std::string name = path.substr(path.find('/') + 1);
    const int i = find_item(from_utf8(name));
    if (i < 0) return std::nullopt;
    const std::string listed = list_item_name(form().item(ctl::ListBox1, i));
    const NameHit hit = session->lookup().Szukaj_Plik(listed);
    if (!hit.found()) return std::nullopt;
    const std::uint16_t dir = st().dir.In_subdir ? static_cast<std::uint16_t>(st().dir.Clus_list[0] + 2) : 0;
    return EntryPlace{dir, listed, hit.cluster};
  }
  // The file a rename moves, and its new name in the root.
  std::string renamed() const {
    const Op op = GetParam().op;
    return op == Op::rename_in_dir ? kOld : op == Op::rename_across ? kSub : "Nagranie 1.wav";
  }
  std::string new_name() const {
    const Op op = GetParam().op;
    return op == Op::rename_in_dir   ? "Nowa nazwa starego pliku.wav"
           : op == Op::rename_across ? "ścieżka przeniesiona.pcm"
                                     : "SONG.WAV";
  }
  bool renames() const {
    const Op op = GetParam().op;
    return op == Op::rename_in_dir || op == Op::rename_across || op == Op::rename_replacing;
  }
  // The file a delete removes.
  std::string doomed() const {
    const Op op = GetParam().op;
    return op == Op::delete_in_root ? "Nagranie 1.wav" : op == Op::delete_across_sectors ? kOld : kSub;
  }
  // Where the new entries go.
  std::string new_dir() const { return into_growing_dir(GetParam().op) ? kGrowing : ""; }
  // What the operation may leave of each path it touches.
  Allowed allowed() const {
    Allowed a;
    switch (GetParam().op) {
      case Op::copy_new:
      case Op::copy_past_commit_bound:
      case Op::copy_into_growing_dir:
        for (const auto& [n, bytes] : new_files)
          if (n != "SONG.WAV") a[new_dir() + n] = {std::nullopt, bytes};
        break;
      case Op::copy_overwrite:
        a["SONG.WAV"] = {before.at("SONG.WAV"), new_files.at("SONG.WAV")};
        break;
      case Op::copy_overwrite_in_new_slots:
      case Op::copy_overwrite_in_full_subdir:
        a[new_dir() + kTarget] = {std::nullopt, before.at(new_dir() + kTarget)};
        a[new_dir() + kTargetNew] = {std::nullopt, new_files.at(kTargetNew)};
        break;
      case Op::delete_in_root:
      case Op::delete_across_sectors:
      case Op::delete_in_subdir:
        a[doomed()] = {std::nullopt, before.at(doomed())};
        break;
      case Op::make_dir:
      case Op::make_dir_in_growing_dir:
        a[new_dir() + "Nowy katalog/"] = {std::nullopt, ""};
        break;
      case Op::rename_in_dir:
      case Op::rename_across:
      case Op::rename_replacing:
        a[renamed()] = {std::nullopt, before.at(renamed())};
        a[new_name()] = {std::nullopt, before.at(renamed())};
        if (before.contains(new_name())) a[new_name()].push_back(before.at(new_name()));
        break;
      case Op::new_partition:
      case Op::quick_format:
        for (const auto& [path, bytes] : before) a[path] = {std::nullopt, bytes};
        break;
    }
    return a;
  }
  // What the operation leaves when nothing goes wrong.
  Tree done() const {
    Tree t = before;
    switch (GetParam().op) {
      case Op::copy_new:
      case Op::copy_past_commit_bound:
      case Op::copy_into_growing_dir:
        for (const auto& [n, bytes] : new_files)
          if (n != "SONG.WAV") t[new_dir() + n] = bytes;
        break;
      case Op::copy_overwrite:
        t["SONG.WAV"] = new_files.at("SONG.WAV");
        break;
      case Op::copy_overwrite_in_new_slots:
      case Op::copy_overwrite_in_full_subdir:
        t.erase(new_dir() + kTarget);
        t[new_dir() + kTargetNew] = new_files.at(kTargetNew);
        break;
      case Op::delete_in_root:
      case Op::delete_across_sectors:
      case Op::delete_in_subdir:
        t.erase(doomed());
        break;
      case Op::make_dir:
      case Op::make_dir_in_growing_dir:
        t[new_dir() + "Nowy katalog/"] = "";
        break;
      case Op::rename_in_dir:
      case Op::rename_across:
      case Op::rename_replacing:
        t[new_name()] = before.at(renamed());
        t.erase(renamed());
        break;
      case Op::new_partition:
      case Op::quick_format:
        t.clear();
        break;
    }
    return t;
  }

  // The volume of the card as its table gives it, cut out for fsck.fat.
  std::string volume() {
    const auto mbr = image(false, 0);
    return cut(card_image, ld32(mbr.data() + 454), ld32(mbr.data() + 458), path("volume.img"));
  }

  // Where what the run said of its items breaks with the volume it left.
  std::vector<std::string> report_breaches(const Tree& after) const {
    std::vector<std::string> out;
    const Tree goal = done();
    const Op op = GetParam().op;
    bool all_done = !said.items.empty();
    for (const ItemReport& item : said.items) {
      std::string path = new_dir() + to_utf8(item.item);
      if (op == Op::delete_in_subdir) path = "NAGRANIA/" + path;
      if (op == Op::make_dir || op == Op::make_dir_in_growing_dir) path += "/";
      const auto now = after.find(path);
      const auto wanted = goal.find(path);
      const auto old = before.find(path);
      const bool as_wanted =
          wanted == goal.end() ? now == after.end() : now != after.end() && now->second == wanted->second;
      const bool as_before =
          old == before.end() ? now == after.end() : now != after.end() && now->second == old->second;
      all_done = all_done && item.result == ItemResult::done;
      if (item.result == ItemResult::done && !as_wanted) out.push_back(path + " is said done but is not");
      const bool told = item.result == ItemResult::unknown || item.result == ItemResult::damaged;
      if (item.result != ItemResult::done && !told && !as_before)
        out.push_back(path + " is said not done (" + item.why.text() + ") but was changed");
      if (item.result != ItemResult::done && item.why.empty())
        out.push_back(path + " is not done, for no reason given");
    }
    if (said.ok && !all_done) out.push_back("the press says ok with an item not done");
    return out;
  }

  // Whether the remarks are what fsck.fat says of a rename stopped between its new entry and the
  // old entry's deletion, through each FAT: the file under both names, the two entries sharing one
  // chain (the one it meets second is cut to nothing, the first keeps the file).
  bool both_names_remarks(const std::vector<std::string>& remarks, const Tree& after) const {
    if (!after.contains(renamed()) || !after.contains(new_name())) return false;
    const std::string size = std::to_string(before.at(renamed()).size());
    const std::string old_path = "/" + renamed(), new_path = "/" + new_name();
    for (const bool old_first : {true, false}) {
      const std::string& first = old_first ? old_path : new_path;
      const std::string& second = old_first ? new_path : old_path;
      std::vector<std::string> want;
      for (const char* fat : {"FAT 1: ", "FAT 2: "})
        for (const std::string& line :
             {first + "  and", second, std::string("  share clusters."), std::string("  Truncating second to 0 bytes."),
              second, "  File size is " + size + " bytes, cluster chain length is 0 bytes.",
              std::string("  Truncating file to 0 bytes.")})
          want.push_back(fat + line);
      if (remarks == want) return true;
    }
    return false;
  }

  std::string pc, templ;
  vem::Outcome said;  // what the run's press said
  std::map<std::string, std::string> new_files;
  Tree before;
};

TEST_P(WriteFaultsTest, EveryRequestInTurn) {
  std::uint32_t before_op = 0;
  const std::uint32_t requests = run_op({}, before_op);
  ASSERT_GT(requests, 0u);
  // Without a fault the operation does what it is for.
  EXPECT_EQ(remarks_beyond_lost_clusters(volume()), std::vector<std::string>{});
  ASSERT_EQ(volume_tree(spec(card_image)), done());
  bool first_commit_alone = false;  // the big file listed, the two after it not
  for (std::uint32_t k = 1; k <= requests; ++k) {
    std::uint32_t before_faulted = 0;
    run_op(fault_at(GetParam().fault, before_op + k), before_faulted);
    ASSERT_EQ(before_faulted, before_op);
    const std::string at = "with the fault at request " + std::to_string(k) + " of " + std::to_string(requests);
    const std::string vol = volume();
    const Tree after = volume_tree(spec(card_image));
    const std::vector<std::string> remarks = remarks_beyond_lost_clusters(vol);
    if (!renames() || !both_names_remarks(remarks, after)) {
      EXPECT_EQ(remarks, std::vector<std::string>{}) << at;
    }
    EXPECT_EQ(entries_behind_end_mark(vol), std::vector<std::string>{}) << at;
    EXPECT_EQ(tree_breaches(before, after, allowed()), std::vector<std::string>{}) << at;
    if (overwrites_target(GetParam().op)) {
      const auto old_file = after.find(new_dir() + kTarget), new_file = after.find(new_dir() + kTargetNew);
      EXPECT_TRUE((old_file != after.end() && old_file->second == before.at(new_dir() + kTarget)) ||
                  (new_file != after.end() && new_file->second == new_files.at(kTargetNew)))
          << at << ": the old file or the new one is there under its name";
    }
    if (renames()) {
      EXPECT_TRUE(after.contains(renamed()) || after.at(new_name()) == before.at(renamed()))
          << at << ": the file is under its old name or its new one";
    } else if (GetParam().op != Op::new_partition && GetParam().op != Op::quick_format) {
      EXPECT_EQ(report_breaches(after), std::vector<std::string>{}) << at;
    }
    first_commit_alone = first_commit_alone || (after.contains("Duzy nagranie.wav") && !after.contains("NEW.TXT"));
  }
  if (GetParam().op == Op::copy_past_commit_bound) {
    EXPECT_TRUE(first_commit_alone) << "no stop fell between the group's two commits";
  }
}

std::vector<Case> all_cases() {
  std::vector<Case> out;
  for (Op op :
       {Op::copy_new, Op::copy_past_commit_bound, Op::copy_into_growing_dir, Op::copy_overwrite,
        Op::copy_overwrite_in_new_slots, Op::copy_overwrite_in_full_subdir, Op::delete_in_root, Op::delete_across_sectors,
        Op::delete_in_subdir, Op::make_dir, Op::make_dir_in_growing_dir, Op::rename_in_dir, Op::rename_across,
        Op::rename_replacing, Op::new_partition, Op::quick_format})
    for (Fault f : {Fault::not_ready, Fault::wrong_reply, Fault::missing_reply, Fault::disconnect})
      out.push_back({op, f});
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, WriteFaultsTest, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return op_name(i.param.op) + "_" + fault_name(i.param.fault);
                         });

}  // namespace
}  // namespace vem::test
