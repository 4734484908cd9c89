#pragma once
// What the last press of a button did, as a record beside the texts it showed: what was asked,
// how much was done, and why it stopped. The front ends judge by this record, never by label
// texts, so a status text can change without changing an exit code.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/reason.h"

namespace vem {

// What became of one item of a press, for every operation that works item by item ("<", ">",
// DEL, MD).
enum class ItemResult {
  done,           // copied whole, deleted, made
  damaged,        // done, but with damage left behind; `why` says what the volume now holds
  empty,          // ">": a directory or an empty file, nothing to write
  skipped,        // left out by an answer (Cancel, No, a cancelled save dialog) or by ABORT
  exists,         // MD: the name (shown or short) is taken
  not_found,      // no longer in the directory
  not_empty,      // DEL: a directory that holds entries
  unreadable,     // DEL: a directory that could not be read whole
  not_a_file,     // DEL: a volume label, a "..", or an entry of other attributes
  no_volume,      // no drive identified, or no volume mounted
  latched,        // the volume ran out of room earlier, or the drive was not ready: read it again
  not_ready,      // MD: the drive reported not ready earlier
  no_alias,       // every 8.3 alias is taken
  no_room,        // no free directory entries for the name
  no_cluster,     // no free cluster
  failed,         // a write or read failed, or the item could not be taken: nothing kept of it
  incomplete,     // ">": what could be read is kept under stored_as, a name that says so
  unknown,        // the link failed while its entry was written: whether it is there cannot be known
  not_attempted,  // the press stopped before it
};

// One item of a press.
struct ItemReport {
  std::string item;       // the recorder entry as listed, or the PC list item (Windows-1250)
  std::string stored_as;  // the name or PC path it was written under (copied, incomplete)
  ItemResult result = ItemResult::not_attempted;
  Reason why;             // why, for every result but done and empty
  bool renamed = false;   // stored under a name other than its own
  bool verified = false;  // read back after the copy and found equal
};

struct Outcome {
  std::string handler;            // the handler that was run ("Button19Click")
  bool ok = true;                 // false when it did less than asked or failed
  std::uint64_t asked = 0;        // units asked for (sectors, bytes, items), where it counts them
  std::uint64_t done = 0;         // units done before it stopped
  Reason failure;                 // why it failed (empty while ok)
  std::vector<ItemReport> items;  // each item the press worked on, in order
  std::vector<Reason> notes;      // what it did beside its items

  // Records a failure; the first reason is kept, as it is the cause of the rest.
  void fail(Reason why) {
    ok = false;
    if (failure.empty()) failure = std::move(why);
  }
};

}  // namespace vem
