#pragma once
// What the drive operations (identification, mount, new partition, Quick Format) show while they
// run; the window's adapter (app/disk_buttons.cpp) shows it, everyone else hears nothing.

#include <string_view>

#include "model/reason.h"

namespace vem {

// The texts the operations show about a drive and its volume, each in a place of its own.
enum class DiskText {
  drive_sectors,  // the identified drive's sector count ("00777E70 Sec")
  capacity,       // its size ("3915576 kB")
  model,          // its model number, as received
  serial,         // its serial number
  entry_size,     // the partition entry: "N kB"
  entry_start,    // "PS:" and its first sector
  entry_type,     // "ID:" and its type byte
  sec_per_clus,   // the boot sector: "SPC:" and its sectors per cluster
  fat_size,       // "FS:" (or "FatS:" for a new volume) and its sectors per FAT
  letter,         // the drive letter mounted, or "Error"
  free_space,     // the mounted volume's free kB, empty when none is mounted
};

class DiskProgress {
 public:
  virtual ~DiskProgress() = default;
  virtual void step(std::string_view /*text*/) {}                   // the step under way ("REQ_RD", "OK   ")
  virtual void show() {}                                            // let the window paint now
  virtual void message(const Reason& /*why*/) {}                    // a message box of the operation's own
  virtual void shown(DiskText /*what*/, std::string_view /*text*/) {}
  virtual void volume_forgotten() {}     // the directory listed so far is no volume's any more
  virtual void selection_forgotten() {}  // what was said about the list's selection goes with it
};

// The progress of an operation nobody watches.
inline DiskProgress& no_disk_progress() {
  static DiskProgress none;
  return none;
}

}  // namespace vem
