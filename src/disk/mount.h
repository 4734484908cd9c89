#pragma once
// The mount: the partition chosen by Drive_nr is read from the drive's partition table, its boot
// sector turned into the volume geometry, its first FAT loaded into Fat_buf, its root directory
// listed and its free space shown.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "disk/disk_progress.h"
#include "model/env.h"
#include "model/reason.h"

namespace vem {

class Allocation;
class Directory;
class SectorTransfers;

// The FAT type of a boot sector as every FAT reader decides it: by the number of data clusters the
// boot sector's own total gives (the partition's count when that total is 0), never by its type
// text. "FAT12" below 4085 clusters, "FAT32" from 65525 on or when the 16-bit FAT size is 0.
std::string_view fat_type_of(const Bytes<512>& boot, std::uint32_t part_secs);

// What the last mount found, the fields in the texts the window shows them in.
struct MountReport {
  bool entry_read = false;       // the partition table was read: the entry's three fields are its
  bool partition_found = false;  // the entry is not empty
  bool mounted = false;          // the volume is mounted and its root listed
  std::string size;              // the entry: "N kB" (Edit7)
  std::string start;             // "PS:" and the first sector (Edit8)
  std::string system_id;         // "ID:" and the type byte (Edit9)
  std::string sec_per_clus;      // the boot sector, once read: "SPC:" (Edit10)
  std::string fat_size;          // "FS:" (Edit11)
  std::string letter;            // the drive letter, "Error" after a mount that stopped (Edit13)
  std::string label;             // the root's volume label entry, 11 bytes; empty when it has none
  std::uint32_t free_kib = 0;    // free space of a mounted volume
  Reason failure;                // why nothing mounted; empty after a mount
  bool operator==(const MountReport&) const = default;
};

class Mount {
 public:
  Mount(Core core, SectorTransfers& sectors, Directory& directory, Allocation& allocation);
  void set_progress(DiskProgress& progress) { progress_ = &progress; }

  // Reads: Drive_nr, Drive_secs, Act_drive. Leaves: Act_drive (Drive_nr once its entry is found;
  // as it was for an empty entry; else 0 for the card, 1 for the disk), Mbr_sec, Sec_error = 0
  // after the table read; for a partition found: Fs_error = 0, Part_start, Boot_sec, Sec_per_clus,
  // the geometry (set_geometry), Fat_buf, the root listed (Read_root_DIR), Vol_mounted = 1,
  // Vol_drive, In_subdir = 0. A mount that stops half way leaves Vol_mounted = 0, Sec_per_clus =
  // 0, the Clus_count entry 0, Dir_count = 0, In_subdir = 0, the volume forgotten and "Error" as
  // its letter. Either way, report(); the entry's, the boot sector's and the volume's texts are
  // shown through the progress as they are found.
  void Odczyt_Partycji();
  const MountReport& report() const { return report_; }
  // Why the last Odczyt_Partycji mounted nothing (the message it showed, where it showed one);
  // empty after a mount.
  const Reason& failure() const { return report_.failure; }

  // What the presses left, back to its start (Session::reset).
  void reset() { report_ = {}; }

 private:
  Reason refuse_boot_sector(std::uint32_t part_secs) const;
  Reason unread(Why what) const;
  void refuse(Reason why);
  void invalidate(Reason why);
  void show_letter();
  void show(DiskText what, std::string MountReport::*field, std::string text);
  void forget_selection();

  Core core_;
  DiskProgress* progress_ = &no_disk_progress();
  SectorTransfers& sectors_;
  Directory& directory_;
  Allocation& allocation_;
  MountReport report_;
};

}  // namespace vem
