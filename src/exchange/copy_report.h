#pragma once
// What one press of a copy button did with its items, beside the item records of its outcome.
// The window shows the same texts in Label1 as they come; the command line judges its exit code
// by the counts and names each item that was not copied by the item's own record.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/controls.h"
#include "model/form_model.h"
#include "model/reason.h"

namespace vem {

// A file written whole: where its bytes are on both sides, for a check that reads them back.
struct CopiedFile {
  std::string name;           // as the notes name it (Windows-1250)
  std::string pc_path;        // the PC file (its real path)
  std::uint32_t cluster = 0;  // first cluster of the recorder file
  std::uint32_t size = 0;
  std::size_t item = SIZE_MAX;          // its record among the press's outcome items
  std::vector<std::uint32_t> dir_lbas;  // the directory sectors written for it ("<")
};

// A directory sector as the press last wrote it, for the check that reads it back.
struct WrittenSector {
  std::uint32_t lba = 0;
  std::array<std::uint8_t, 512> bytes{};
};

struct CopyReport {
  int copied = 0;                          // items whose file was written whole
  int skipped = 0;                         // items left out by an answer (Cancel, a cancelled save dialog)
  int failed = 0;                          // items not copied, or copied incomplete
  bool stopped = false;                    // a transfer failed and the copy ended before its last item
  std::vector<Reason> notes;               // what was shown about single items, in order
  std::vector<CopiedFile> files;           // the copied items, in order
  int verified = 0;                        // copied files read back and found equal
  std::vector<WrittenSector> dir_sectors;  // "<": each directory sector written, as last written
};

// A note about one file: "NAME - what" in the window, "NAME: what" on the command line.
inline Reason about_file(const std::string& name, Reason what) {
  return Reason(Why::copy_of_file, {w(name)}, std::move(what));
}

// A note of a tree copy at a place of the tree ("WHERE: what"); at the top, what alone.
inline Reason at_place(const std::string& where, Reason what) {
  return where.empty() ? what : Reason(Why::copy_at, {w(where)}, std::move(what));
}

// A note about one item: shown in the status line, and kept.
inline void report_note(FormModel& form, CopyReport& report, Reason note) {
  form.set_text(ctl::Label1, note.text());
  report.notes.push_back(std::move(note));
}

}  // namespace vem
