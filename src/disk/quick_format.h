#pragma once
// The quick format: the mounted volume's root directory and both FATs are emptied and a volume
// label entry named after the drive letter is written as the first root entry. The boot sector,
// the partition table and the data area are left as they are. The go-ahead is an input: the
// window's button asks, the command line gives --yes.

#include <cstdint>
#include <string>

#include "base/clock.h"
#include "disk/disk_progress.h"
#include "disk/disk_stop.h"
#include "model/env.h"
#include "model/reason.h"

namespace vem {

class Directory;
class Mount;
class SectorTransfers;
class Writeback;

// The question the window asks before a format, and its title.
constexpr const char* kFormatTitle = "FORMATOWANIE";
constexpr const char* kFormatQuestion = "Zformatowc ?";

class QuickFormat {
 public:
  QuickFormat(Core core, SectorTransfers& sectors, Directory& directory, Writeback& writeback, Mount& mount,
              const Clock& clock);
  void set_progress(DiskProgress& progress) { progress_ = &progress; }

  // Formats the volume of the current geometry. False when it refused (the geometry cannot be a
  // volume's) or stopped at a failed transfer; the messages say which.
  // Reads: Root_start, Root_secs, Part_start, Fat1_start, Fat2_start, Sec_per_clus, the FAT size in
  // Boot_sec, Act_drive and its Clus_count entry, Sec_error. Leaves: Fs_error = 0 before its
  // writes; Fat_buf (the cleared FAT with entries 0 and 1 set), Dir_buf (the root with the label
  // entry), Dir_entry (the label entry), the empty root listed (Dir_count,
  // ListBox1), Sec_buf, First_sec/Last_sec; after a failed write Sec_error or Link_error. The
  // outcome's asked, done and failure, and stop().
  bool Quick_Format();
  // Whether there is a volume to format: a drive identified, and a completed mount of the drive
  // now addressed. Reads: Drive_secs, Vol_mounted, Vol_drive, Act_drive.
  bool volume_ready() const;
  // The mounted volume formatted, as confirmed (Yes to kFormatQuestion), then mounted again;
  // refused (with a message where nothing is mounted) unless volume_ready().
  // Leaves what Quick_Format and then Odczyt_Partycji leave.
  void format_mounted(bool confirmed);
  // Where the last format stopped; its words are in the press's Outcome, with the sectors it
  // writes (asked) and those written (done).
  DiskStop stop() const { return stop_; }

  // What the presses left, back to its start (Session::reset).
  void reset() { stop_ = DiskStop::none; }

 private:
  bool usable_geometry() const;
  void put_label_entry();
  bool stopped(DiskStop stop, Reason why);
  bool refuse(Why why);

  Core core_;
  DiskProgress* progress_ = &no_disk_progress();
  SectorTransfers& sectors_;
  Directory& directory_;
  Writeback& writeback_;
  Mount& mount_;
  const Clock& clock_;
  DiskStop stop_ = DiskStop::none;
};

// The label a quick format gives the volume of drive number `drive`: "DYSK_" + A, C, D, E or F,
// blank-padded to 11 characters.
std::string volume_label(std::uint16_t drive);

}  // namespace vem
