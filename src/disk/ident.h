#pragma once
// Drive identification: the drive's ATA IDENTIFY data, its size, model and serial number shown,
// its sector count and translation geometry kept for the partition code. The five identification
// buttons then mount the chosen partition.
// Reads Link_ok and the link's state; leaves Drive_secs (held below kLbaLimit), the drive's
// geometry, Drive_nr (the card's button), Edit5/Edit6/Label9/Label10, and report().

#include <cstdint>
#include <functional>
#include <string>

#include "model/env.h"
#include "model/reason.h"

namespace vem {

class HandlerTable;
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
  Ident(Env env, Link& link);
  void register_handlers(HandlerTable& table);
  // What the buttons run after identifying (the mount).
  void set_after_ident(std::function<void()> mount) { after_ident_ = std::move(mount); }

  // Each is true when the drive answered with its identification.
  // Reads: Link_ok. Leaves: the 512 identification bytes in Ram_buf and, when they came, Pcc_heads,
  // Pcc_spt, Drive_secs, Edit5, Edit6, Label9, Label10 and Drive_nr = 0; "OK " or "Error" in
  // Label1; Link_error = 0 either way.
  bool IdentPCC();  // the card (ATA master)
  // As IdentPCC, with Hdd_heads and Hdd_spt; Drive_nr is left alone.
  bool IdentHDD();  // the disk (ATA slave); the partition to mount is Drive_nr

  // Leaves what IdentPCC and then the mount (Odczyt_Partycji) leave.
  void Button18Click();                 // Ident PCC
  // Leaves: Drive_nr = drive, then what IdentHDD and the mount leave.
  void identify_hdd_button(int drive);  // Ident HDD1..HDD4 (Button27..30)

  const IdentReport& report() const { return report_; }

  // What the presses left, back to its start (Session::reset).
  void reset() { report_ = {}; }

 private:
  bool identify(bool disk);
  // A link that never opened, or whose device went away, is opened again first (a recorder
  // plugged back in). False when it cannot be.
  bool link_usable();
  bool failed(Reason why);

  Env env_;
  Link& link_;
  std::function<void()> after_ident_;
  IdentReport report_;
};

}  // namespace vem
