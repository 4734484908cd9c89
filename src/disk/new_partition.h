#pragma once
// A new primary partition: on the card (entry 1) or as HDD1..HDD4 of the disk (entries 1..4),
// of type 0x0E, placed behind the partition before it, sized in the size dialog, with a fresh
// FAT16 boot sector and a quick-formatted empty volume; the partition chosen by Drive_nr is
// then mounted again.

#include <cstdint>

#include "base/clock.h"
#include "model/env.h"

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
  bool NowaPartycja();
  // Button31..Button35: "Partycja PCC", "Partycja HDD1" .. "Partycja HDD4".
  void partition_button(std::uint16_t drive);
  // Whether the last press found no room for the partition (its message said so, the outcome
  // says why); nothing was written then.
  bool no_room() const { return no_room_; }

 private:
  struct Place {
    std::uint32_t first = 0, count = 0;
  };
  struct TableEntry {  // the CHS fields of the partition's first and last sector
    std::uint8_t start_head = 0, end_head = 0;
    std::uint16_t start_cylsec = 0, end_cylsec = 0;
  };
  bool place(Place& p);
  bool refuse(const char* message, const char* why);
  bool table_entry(const Place& p, TableEntry& t);
  bool write_table(const Place& p, const TableEntry& t);
  bool write_boot_sector(const Place& p);
  void take_geometry(const Place& p);

  Env env_;
  SectorTransfers& sectors_;
  Ident& ident_;
  Chs& chs_;
  QuickFormat& format_;
  Mount& mount_;
  SizeDialog& size_dialog_;
  const Clock& clock_;
  bool no_room_ = false;
};

}  // namespace vem
