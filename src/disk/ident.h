#pragma once
// Drive identification: the drive's ATA IDENTIFY data, its size, model and serial number shown,
// its sector count and translation geometry kept for the partition code. The five identification
// buttons (app/disk_buttons.h) then mount the chosen partition.
// Reads Link_ok and the link's state; leaves Drive_secs (held below kLbaLimit), the drive's
// geometry, Drive_nr (the card), and report(); shows the drive's size, model and serial.

#include <cstdint>
#include <string>

#include "disk/disk_progress.h"
#include "model/env.h"
#include "model/reason.h"

namespace vem {

class Link;

// What the last identification found, apart from the mount that the buttons run after it.
struct IdentReport {
  bool ok = false;
  bool disk = false;                 // the disk was asked, not the card
  Reason failure;                    // why it failed (the link's own reason, as a rule), empty when ok
  std::string model;                 // as received, cut at its first zero byte; blanks kept
  std::string serial;                // likewise
  std::uint32_t sectors = 0;         // the drive's size as used (Drive_secs)
  std::uint32_t reported_secs = 0;   // the sector count the drive reported
  bool held = false;                 // more than a request can address: held to kLbaLimit
  bool operator==(const IdentReport&) const = default;
};

// A drive's size as Edit5 shows it ("00777E70 Sec") and as Edit6 does ("3915576 kB").
std::string sectors_text(std::uint32_t sectors);
std::string capacity_text(std::uint32_t sectors);

class Ident {
 public:
  Ident(Core core, Link& link);
  void set_progress(DiskProgress& progress) { progress_ = &progress; }

  // Each is true when the drive answered with its identification.
  // Reads: Link_ok. Leaves: the 512 identification bytes in Ram_buf and, when they came, Pcc_heads,
  // Pcc_spt, Drive_secs and Drive_nr = 0; Link_error = 0 either way.
  bool IdentPCC();  // the card (ATA master)
  // As IdentPCC, with Hdd_heads and Hdd_spt; Drive_nr is left alone.
  bool IdentHDD();  // the disk (ATA slave); the partition to mount is Drive_nr

  const IdentReport& report() const { return report_; }

  // What the presses left, back to its start (Session::reset).
  void reset() { report_ = {}; }

 private:
  bool identify(bool disk);
  // A link that never opened, or whose device went away, is opened again first (a recorder
  // plugged back in). False when it cannot be.
  bool link_usable();
  bool failed(Reason why);

  Core core_;
  Link& link_;
  DiskProgress* progress_ = &no_disk_progress();
  IdentReport report_;
};

}  // namespace vem
