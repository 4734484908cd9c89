/*
 * Carries out the folder's changes on the card, using the session's operations on the one
 * directory that Dir_buf holds. A change first has show() bring its directory into memory, then
 * runs the operation, asks link_failed() whether the link or drive gave way, and only then turns
 * the operation's own result into an errno. shown_ names the directory memory can be relied on
 * for: show() clears it and settled() sets it again after success, so a change that failed makes
 * the next one read the card anew.
 */
#include "folder/card_writer.h"

#include <cerrno>
#include <cstring>

#include "base/bytes.h"
#include "base/cp1250.h"
#include "exchange/copy_to_rec.h"
#include "fat/allocation.h"
#include "fat/deletion.h"
#include "fat/dir_view.h"
#include "fat/directory.h"
#include "fat/entry_names.h"
#include "fat/fat_load.h"
#include "fat/lookup.h"
#include "fat/make_dir.h"
#include "fat/new_names.h"
#include "fat/writeback.h"
#include "folder/errno_of.h"
#include "link/link.h"
#include "records/dir_entries.h"

namespace vem {
CardWriter::CardWriter(Session& session, CardReader& reader)
    : session_(session),
      reader_(reader),
      entries_(session.env(), session.sectors(), session.lookup(), session.new_names(), session.writeback(),
               session.allocation()) {}

// Returns 0 when neither the link nor the sector layer reports an error, which does not mean that
// the operation succeeded: callers still have to look at its own result. Otherwise reader_.fail()
// logs `what` and may shut the folder for good.
int CardWriter::link_failed(Why what) {
  const State& st = session_.state();
  if (session_.link().lost() || st.sec.Sec_error || st.link.Link_error) return reader_.fail(what);
  return 0;
}

// Any result but 0 leaves shown_ empty, as show() left it.
int CardWriter::settled(int result, std::uint16_t dir) {
  if (result == 0) shown_ = dir;
  return result;
}

// Must come before any use of Dir_buf in a change. A directory already in memory costs no read,
// unless Fs_error is set: then the FAT and the directory are both loaded again.
int CardWriter::show(const Node& dir) {
  if (const int r = reader_.usable(); r != 0) return r;
  ++changes_;
  State& st = session_.state();
  // Worked out before the reset below, which would otherwise make it false each time.
  const bool in_memory = shown_ == dir.cluster && !st.sec.Fs_error;
  shown_.reset();  // until the change under way has ended well
  if (in_memory) return 0;
  if (st.sec.Fs_error) {
    // An earlier change ran out of room: what memory holds may differ from the card.
    st.sec.Fs_error = 0;
    if (!load_fat(st, session_.sectors())) return reader_.fail(Why::reading_fat_again);
    // The FAT just loaded has replaced Fat_buf, including marks for clusters taken only in memory.
    // This is the moment at which such marks, like those CardStream::mark() sets, have to be put
    // back.
    if (remark_) remark_();
  }
  Directory& directory = session_.directory();
  // The root has its own read. Read_dot_DIR counts data clusters from 0, so first cluster 5 is
  // passed as 3.
  const bool read = dir.cluster == 0 ? directory.Read_root_DIR()
                                     : directory.Read_dot_DIR(static_cast<std::uint16_t>(dir.cluster - 2));
  if (!read) return reader_.fail(Why::reading_directory, {number(dir.cluster)});
  st.dir.In_subdir = dir.cluster == 0 ? 0 : 1;
  // A directory known only in part is not changed: a name or a free slot behind the cut would be
  // missed.
  if (dir.cluster != 0 && st.dir.Dir_cut) {
    reader_.log().line(Reason(Why::directory_not_whole, {number(dir.cluster)}));
    return -EIO;
  }
  return 0;
}

// Judges the state after an operation, so it has to run before the next show() clears Fs_error or
// loads another directory.
bool CardWriter::out_of_room() {
  const State& st = session_.state();
  if (st.sec.Fs_error || session_.allocation().Szukaj_wolne_klaustry() == 0) return true;
  // The root does not grow: a full one is the end of room for names there.
  return st.dir.In_subdir == 0 && session_.lookup().Szukaj_Zmazany(0) < 0;
}

// The notes are logged first, so they are kept even if the link turns out to have failed. Only the
// first item counts, as the operations that end here are each given a single entry; no item at all
// is -EIO.
int CardWriter::result_of(Why what, FolderChange change) {
  const Outcome& outcome = session_.outcome();
  for (const Reason& note : outcome.notes) reader_.log().line(note);
  if (const int r = link_failed(what); r != 0) return r;
  if (outcome.items.empty()) return -EIO;
  const ItemReport& item = outcome.items.front();
  const int r = errno_of(item.result, item.why, change, out_of_room());
  // Other codes tell the caller enough by themselves; -EIO says nothing of the cause, so the
  // item's reason goes to the log.
  if (r == -EIO) reader_.log().line(Reason(what, {}, item.why));
  return r;
}

int CardWriter::put(const Node& dir, const std::string& pc_path) {
  session_.begin_outcome("put");
  if (const int r = show(dir); r != 0) return r;
  CopyToRecorder& copy = session_.copy_to_rec();
  // The setting stays in the session's shared copier, so it is turned off again right after the
  // call.
  copy.empty_files_without_cluster(true);
  copy.put_files({pc_path}, Clash::overwrite);  // a file written over replaces the card's file of that name
  copy.empty_files_without_cluster(false);
  return settled(result_of(Why::writing_file, FolderChange::write), dir.cluster);
}

// Gives an entry to a chain whose data was sent before. The order keeps the old file whole as long
// as possible: the new entry is written first, and the replaced chain is freed only after that.
// `listed` tells the caller who owns the chain from now on: if true it belongs to the entry and
// must not be freed, if false it is still the caller's.
int CardWriter::commit_file(const Node& dir, const std::string& card_name, std::uint16_t first, std::uint32_t size,
                            std::time_t mtime, const std::vector<std::uint16_t>& elsewhere, bool& listed) {
  listed = false;
  session_.begin_outcome("put");
  if (const int r = show(dir); r != 0) return r;
  // A rename a stop left half done here is finished first, as "<" does: its old name would be
  // met as the name of a file to replace.
  const bool finished = session_.deletion().finish_half_renames();
  for (const Reason& note : session_.outcome().notes) reader_.log().line(note);
  if (!finished) {
    if (const int r = link_failed(Why::finishing_rename); r != 0) return r;
    return -EIO;
  }
  State& st = session_.state();
  Lookup& lookup = session_.lookup();
  const std::int32_t target = lookup.Szukaj_Plik(card_name).index;
  // A name another entry has as its 8.3 name is taken.
  if (target < 0 && session_.new_names().is_short_name_taken(card_name)) return -EEXIST;
  Removal replaced;
  if (target >= 0) {
    // Planned before make_for_chain() changes Dir_buf, since the old first cluster is needed again
    // further down, when its chain is freed.
    replaced = plan_removal(DirView::of(st), target);
    if (replaced.kind == Removal::Kind::directory) return -EISDIR;
    if (replaced.kind != Removal::Kind::file) return -EEXIST;
  }
  std::tm local{};
  // FAT entries hold local time, not UTC.
  localtime_r(&mtime, &local);
  const NewEntry entry{card_name, 0x00, size, local, target >= 0 ? &replaced : nullptr};
  const EntryResult made = entries_.make_for_chain(entry, first);
  using End = EntryResult::End;
  // A directory write the link failed on may have reached the card: the chain is then kept as
  // the entry's, at worst lost clusters, never set free under a listed file.
  listed = made.end == End::made || made.end == End::partly || (made.end == End::dir_failed && made.unknown);
  // Comes after `listed` is set, so that the caller learns who owns the chain even when this
  // returns an error.
  if (const int r = link_failed(Why::writing_entry); r != 0) return r;
  switch (made.end) {
    case End::made:
      break;
    case End::no_alias:
    case End::no_room:
      return -ENOSPC;
    case End::partly:
      reader_.log().line(Reason(Why::old_entry_kept, {w(card_name)}));
      return -EIO;
    default:
      reader_.log().line(Reason(Why::file_not_on_card, {w(card_name)}));
      return -EIO;
  }
  // The old chain goes only now; should this FAT write fail, its clusters are lost, not free. A
  // chain another entry still uses stays taken.
  if (target >= 0 && replaced.cluster >= 2 && replaced.cluster != first) {
    // A refusal is no failure of the commit: the new file is in place and the old chain merely
    // stays taken, so the result is 0.
    if (!session_.deletion().free_unshared_chain(replaced.cluster, true, elsewhere)) {
      reader_.log().line(Reason(Why::old_chain_shared, {w(card_name)}));
      return settled(0, dir.cluster);
    }
    if (!session_.writeback().Zapis_FAT()) {
      // Called for its log line and its effect on later calls; the answer is -EIO whatever it
      // returns. Leaving without settled() makes the next change read the directory again.
      link_failed(Why::freeing_old_chain);
      return -EIO;
    }
  }
  return settled(0, dir.cluster);
}

// `elsewhere` holds first clusters used by entries of other directories, the kind of list
// CardTree::chains() gathers, so that a chain in use there can be recognised.
int CardWriter::remove(const Node& dir, const Node& entry, const std::vector<std::uint16_t>& elsewhere) {
  session_.begin_outcome("delete");
  if (const int r = show(dir); r != 0) return r;
  session_.deletion().delete_entries({entry.listed}, elsewhere);
  const int r = settled(result_of(Why::deleting_entry, FolderChange::remove), dir.cluster);
  // A deletion can succeed and still carry a reason; the caller sees only 0, so the reason is
  // logged here.
  if (r == 0 && !session_.outcome().items.empty() && !session_.outcome().items.front().why.empty())
    reader_.log().line(Reason(Why::entry_note, {pc(entry.name)}, session_.outcome().items.front().why));
  return r;
}

int CardWriter::make_dir(const Node& dir, const std::string& card_name) {
  session_.begin_outcome("make directory");
  if (const int r = show(dir); r != 0) return r;
  session_.make_dir().make_dir(card_name);
  return settled(result_of(Why::making_directory, FolderChange::make_dir), dir.cluster);
}

// Both directories are shown before the move starts, so one that cannot be read whole stops it
// while nothing has changed yet. Within one directory the second show() is left out.
int CardWriter::rename(const Node& from_dir, const Node& entry, const Node& to_dir, const std::string& card_name) {
  session_.begin_outcome("rename");
  if (const int r = show(from_dir); r != 0) return r;
  if (to_dir.cluster != from_dir.cluster)
    if (const int r = show(to_dir); r != 0) return r;
  const ItemResult result =
      session_.rename().move({from_dir.cluster, entry.listed, entry.cluster}, to_dir.cluster, card_name);
  for (const Reason& note : session_.outcome().notes) reader_.log().line(note);
  if (const int r = link_failed(Why::renaming_entry); r != 0) return r;
  // A file meets a directory's 8.3 alias as it meets its name; any other taken name is EEXIST.
  const bool onto_directory = result == ItemResult::exists && !entry.directory() && alias_of_directory(card_name);
  const FolderChange change = onto_directory ? FolderChange::rename_onto_directory : FolderChange::rename;
  // No reason is passed, so the code follows from the result and the kind of change alone.
  const int r = errno_of(result, {}, change, false);  // a rename takes no room it could lack
  const bool unchanged = result == ItemResult::latched || result == ItemResult::failed || result == ItemResult::unknown;
  if (unchanged) {
    reader_.log().line(Reason(Why::rename_not_done, {pc(entry.name)}));
    return r;
  }
  return settled(r, from_dir.cluster);
}

// Looks the name up among the 8.3 names in Dir_buf, so the target directory must be the one in
// memory. A negative owner means that no entry has it.
bool CardWriter::alias_of_directory(const std::string& card_name) {
  const std::int32_t owner = session_.new_names().short_name_owner(card_name);
  return owner >= 0 && (session_.state().Dir_buf[std::size_t(owner) * kEntry + dir_entry::attr] & kAttrDir) != 0;
}

// Changes the spelling of a long name that is already there; it adds no entries. Without units
// there is nothing to do, and the directory is not even loaded.
int CardWriter::respell(const Node& dir, const std::string& card_name, std::u16string_view units) {
  if (units.empty()) return 0;
  if (const int r = show(dir); r != 0) return r;
  State& st = session_.state();
  const std::int32_t index = session_.lookup().Szukaj_Plik(card_name).index;
  const std::int32_t first =
      index < 0 ? -1 : respell_long_name(st.Dir_buf.data(), st.dir.Dir_count, static_cast<std::uint32_t>(index), units);
  // A missing entry or long name ends in success with a log line: the file itself exists and keeps
  // the name it was made with.
  if (first < 0) {
    reader_.log().line(Reason(Why::made_without_long_name, {w(card_name)}));
    return settled(0, dir.cluster);
  }
  constexpr auto kPerSector = static_cast<std::int32_t>(kSector / kEntry);
  for (const std::int32_t at : {first, index - 1}) {
    if (at != first && at / kPerSector == first / kPerSector) continue;
    // shown_ is still empty here, so the changed bytes in Dir_buf are not relied on after a failed
    // write.
    if (!session_.writeback().Zapis_Katalgu(at).ok()) {
      if (const int r = link_failed(Why::writing_long_name); r != 0) return r;
      return -EIO;
    }
  }
  return settled(0, dir.cluster);
}

// Finds the entry by its listed name, lets `edit` change its bytes in Dir_buf and writes that part
// of the directory. `edit` must stay within the one entry, because only its kEntry bytes are saved
// for putting back.
int CardWriter::edit_entry(const Node& dir, const Node& entry, Why what,
                           const std::function<void(std::uint8_t*)>& edit) {
  if (const int r = show(dir); r != 0) return r;
  State& st = session_.state();
  const std::int32_t index = session_.lookup().Szukaj_Plik(entry.listed).index;
  // Without a match the pointer is set to slot 0 just to stay inside the buffer; the test below
  // looks at index first and returns before using it.
  std::uint8_t* e = st.Dir_buf.data() + std::size_t(index < 0 ? 0 : index) * kEntry;
  // The first cluster must match too, so that a name which has since passed to another file is not
  // edited in its place. Two empty files, both with 0, cannot be told apart this way.
  if (index < 0 || ld16(e + dir_entry::cluster) != entry.cluster) return -ENOENT;
  std::uint8_t before[kEntry];
  std::memcpy(before, e, kEntry);
  edit(e);
  if (!session_.writeback().Zapis_Katalgu(index).ok()) {
    std::memcpy(e, before, kEntry);  // Dir_buf says what the card holds
    if (const int r = link_failed(what); r != 0) return r;
    return -EIO;
  }
  return settled(0, dir.cluster);
}

int CardWriter::set_time(const Node& dir, const Node& entry, std::time_t mtime) {
  std::tm local{};
  localtime_r(&mtime, &local);
  // tm_year counts from 1900, so 80 to 207 pass. The date field has seven bits for the year, and
  // 1980 + 127 is 2107. The local year decides, and a refused time leaves the directory untouched.
  if (local.tm_year < 1980 - 1900 || local.tm_year > 2107 - 1900) return -EINVAL;  // no packed date holds it
  return edit_entry(dir, entry, Why::setting_time, [&](std::uint8_t* e) {
    std::uint32_t time = 0, date = 0;
    dos_stamp(local, time, date);
    st16(e + dir_entry::time, time);
    st16(e + dir_entry::date, date);
  });
}

// Sets or clears the one bit and keeps the others, so hidden, system or directory flags survive.
int CardWriter::set_read_only(const Node& dir, const Node& entry, bool read_only) {
  return edit_entry(dir, entry, Why::setting_read_only, [&](std::uint8_t* e) {
    e[dir_entry::attr] = static_cast<std::uint8_t>(read_only ? e[dir_entry::attr] | kAttrReadOnly
                                                             : e[dir_entry::attr] & ~kAttrReadOnly);
  });
}

}  // namespace vem
