#pragma once
// A new name for an entry, in its own directory or another: the new name's entries are made (by
// EntryMaker) owning the entry's chain, then the old entry is deleted, then the chain of a file
// the new name replaced is set free.
//
// New before old, because the other order puts the file's only entry at stake: a stop at any
// request leaves the file under its old name, under both (the two entries then share one chain,
// which fsck.fat reports as files sharing clusters, with no data lost), or under its new name
// alone; a replaced file stays whole until the new entry took its place, and at most its clusters
// are lost after. A directory keeps its directory: its ".." would lead to the old one, so it is
// given a new name only where it is.
//
// Reads: Dir_buf of the directory shown, Fat_buf, the geometry, Fs_error, Sec_error. Leaves: the
// directory `from` shown (read again), what EntryMaker and Deletion::erase_entry leave, Fat_buf
// and both FATs written when a replaced chain was set free.

#include <cstdint>
#include <string>

#include "fat/new_entry.h"
#include "model/env.h"
#include "model/outcome.h"

namespace vem {

class Allocation;
class Deletion;
class Directory;
class Lookup;
class NewNames;
class SectorTransfers;
class Writeback;

// An entry and the directory that holds it, by first clusters (0: the root).
struct EntryPlace {
  std::uint16_t dir = 0;
  std::string listed;  // its name as the recorder list gives it (Windows-1250)
  std::uint16_t cluster = 0;
};

class Rename {
 public:
  Rename(Env env, SectorTransfers& sectors, Directory& directory, Lookup& lookup, NewNames& new_names,
         Writeback& writeback, Allocation& allocation, Deletion& deletion);

  // The entry at `from` under `name` (settled and safe, Windows-1250) in the directory `to_dir`;
  // a file there of that name is replaced. done; not_found (no such entry any more); exists (the
  // name is a directory's, or a file's where a directory is moved); not_a_file (a directory to
  // another directory); latched; no_alias, no_room; failed (nothing changed) or unknown (the link
  // failed part way: see the order above).
  // The result also goes into the press's outcome as its item.
  ItemResult move(const EntryPlace& from, std::uint16_t to_dir, const std::string& name);
  // What the presses left, back to its start (Session::reset).
  void reset() { entries_.reset(); }

 private:
  ItemResult moved(const EntryPlace& from, std::uint16_t to_dir, const std::string& name);
  bool enter(std::uint16_t dir);
  // The index of the entry at `from` in Dir_buf, -1 when it is not there.
  std::int32_t find(const EntryPlace& from);

  Env env_;
  Directory& directory_;
  Lookup& lookup_;
  NewNames& new_names_;
  Writeback& writeback_;
  Deletion& deletion_;
  EntryMaker entries_;
};

}  // namespace vem
