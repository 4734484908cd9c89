#pragma once
// A new primary partition: on the card (entry 1) or as HDD1..HDD4 of the disk (entries 1..4),
// of type 0x0E, placed behind the partition before it, sized in the size dialog, with a fresh
// FAT16 boot sector and a quick-formatted empty volume; the partition chosen by Drive_nr is
// then mounted again. What a person chooses (go ahead, the size, go ahead at that size) is an
// input: the window's button asks with its dialogs, the command line gives its flags.

#include <cstdint>
#include <functional>
#include <string>

#include "base/clock.h"
#include "disk/disk_progress.h"
#include "disk/disk_stop.h"
#include "model/env.h"
#include "model/reason.h"

namespace vem {

class Chs;
class Ident;
class Mount;
class QuickFormat;
class SectorTransfers;
// The title of the two questions, and their texts.
constexpr const char* kPartitionTitle = "Nowa Partycja";
std::string partition_question(std::uint16_t drive);  // "Nowa PARTYCJA A: ?" .. "Nowa PARTYCJA F: ?"
std::string size_question(std::uint32_t sectors);     // "N MB - rozmiar nowej PARTYCJI \nKONTYNUOWAC ?"

// The size chosen for a new partition: how the size dialog ended, the sectors it gave, and the
// answer to size_question for those sectors once fitted to FAT16 (fat16_fit).
struct SizeChoice {
  int result = 0;  // SizeDialog::kAccept, kStop, or anything else for a dialog closed otherwise
  std::uint32_t sectors = 0;
  bool confirmed = false;
};

// What a person chose for a new partition.
struct PartitionChoice {
  bool confirmed = false;  // Yes to partition_question
  // The size for the largest one the drive offers (the window shows the size dialog with it).
  std::function<SizeChoice(std::uint32_t largest)> size;
};

class NewPartition {
 public:
  NewPartition(Core core, SectorTransfers& sectors, Ident& ident, Chs& chs, QuickFormat& format, Mount& mount,
               const Clock& clock);
  void set_progress(DiskProgress& progress) { progress_ = &progress; }

  // The partition of Act_drive with New_heads x New_spt, of the size `size` chooses. True once it
  // has begun to write (the partition table); false when it stopped before writing anything.
  // Reads: Act_drive, Drive_secs, New_heads, New_spt, Sec_error, the drive's geometry (LBA_CHS).
  // Leaves: HDD2..HDD4 Fs_error = 0, the disk's table in Mbr_sec and Sec_error = 0 after reading it. Once
  // writing begins: the new table in Mbr_sec, Vol_mounted = 0, the new Boot_sec, Sec_buf,
  // First_sec/Last_sec, Part_start, Sec_per_clus, Edit10/11, the geometry (set_geometry), then what
  // Quick_Format and Odczyt_Partycji leave. The outcome's asked, done and failure, and stop().
  bool NowaPartycja(const std::function<SizeChoice(std::uint32_t largest)>& size);
  // The partition of `drive` (0 the card, 1..4 HDD1..HDD4) as chosen, on the drive the caller has
  // just identified; refused when that identification failed or was of the other drive.
  // Reads: the identification's report. Leaves: New_heads and New_spt (when confirmed), what
  // NowaPartycja leaves; Act_drive = drive once writing began, else as it was. True once it wrote.
  bool make(std::uint16_t drive, const PartitionChoice& choice);
  // Where the last press stopped; its words are in the press's Outcome, with the size confirmed
  // (asked) and the size made (done) in sectors.
  DiskStop stop() const { return stop_; }

  // What the presses left, back to its start (Session::reset).
  void reset() { stop_ = DiskStop::none; }

 private:
  struct Place {
    std::uint32_t first = 0, count = 0;
  };
  struct TableEntry {  // the CHS fields of the partition's first and last sector
    std::uint8_t start_head = 0, end_head = 0;
    std::uint16_t start_cylsec = 0, end_cylsec = 0;
  };
  bool place(Place& p);
  bool refuse(Why why);
  bool table_entry(const Place& p, TableEntry& t);
  SectorResult write_table(const Place& p, const TableEntry& t);
  SectorResult write_boot_sector(const Place& p);
  void take_geometry(const Place& p);
  bool stopped(DiskStop stop, Reason why, bool wrote);

  Core core_;
  DiskProgress* progress_ = &no_disk_progress();
  SectorTransfers& sectors_;
  Ident& ident_;
  Chs& chs_;
  QuickFormat& format_;
  Mount& mount_;
  const Clock& clock_;
  DiskStop stop_ = DiskStop::none;
};

}  // namespace vem
