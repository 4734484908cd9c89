#pragma once
// A new primary partition: on the card (entry 1) or as HDD1..HDD4 of the disk (entries 1..4),
// of type 0x0E, placed behind the partition before it, sized in the size dialog, with a fresh
// FAT16 boot sector and a quick-formatted empty volume; the partition chosen by Drive_nr is
// then mounted again.

#include <cstdint>
#include "base/clock.h"
#include "disk/disk_stop.h"
#include "model/env.h"
#include "model/reason.h"

namespace vem {

class Chs;
class HandlerTable;
class Ident;
class Mount;
class QuickFormat;
class SectorTransfers;
class SizeDialog;

class NewPartition {
 public:
  NewPartition(Env env, SectorTransfers& sectors, Ident& ident, Chs& chs, QuickFormat& format, Mount& mount,
               SizeDialog& size_dialog, const Clock& clock);
  void register_handlers(HandlerTable& table);

  // The partition of Act_drive with New_heads x New_spt. True once it has begun to write (the
  // partition table); false when it stopped before writing anything.
  // Reads: Act_drive, Drive_secs, New_heads, New_spt, Sec_error, the drive's geometry (LBA_CHS).
  // Leaves: Part_secs, Part_secs_max (the size dialog's), Chs_* of the last end converted;
  // HDD2..HDD4 Fs_error = 0, the disk's table in Mbr_sec and Sec_error = 0 after reading it. Once
  // writing begins: the new table in Mbr_sec, Vol_mounted = 0, the new Boot_sec, Sec_buf,
  // First_sec/Last_sec, Part_start, Sec_per_clus, Edit10/11, the geometry (set_geometry), then what
  // Quick_Format and Odczyt_Partycji leave. The outcome's asked, done and failure, and stop().
  bool NowaPartycja();
  // Button31..Button35: "Partycja PCC", "Partycja HDD1" .. "Partycja HDD4".
  // Leaves: what the identification leaves (Drive_nr = 0 for the card), New_heads and New_spt (on
  // Yes), what NowaPartycja leaves; Act_drive = drive once writing began, else as it was.
  void partition_button(std::uint16_t drive);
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

  Env env_;
  SectorTransfers& sectors_;
  Ident& ident_;
  Chs& chs_;
  QuickFormat& format_;
  Mount& mount_;
  SizeDialog& size_dialog_;
  const Clock& clock_;
  DiskStop stop_ = DiskStop::none;
};

}  // namespace vem
