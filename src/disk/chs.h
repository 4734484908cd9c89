#pragma once
// Conversions between sector addresses (LBA) and the cylinder/head/sector fields of partition
// entries, with the identified translation geometry of the card or the disk.

#include <cstdint>

#include "model/env.h"

namespace vem {

class Chs {
 public:
  explicit Chs(Env env);

  // Chs_cyl, Chs_head, Chs_sec of lba on the card (drive 0) or the disk (any other value).
  // Leaves them unchanged and returns false when lba lies past Drive_secs, or when the drive
  // reported 0 heads or 0 sectors per track (Label5 then says so).
  // Reads: Pcc_heads and Pcc_spt, or Hdd_heads and Hdd_spt; Drive_secs.
  bool LBA_CHS(std::uint32_t lba, int drive);
  // The packed cylinder/sector field of Chs_cyl and Chs_sec (stored little-endian).
  // Reads: Chs_cyl, Chs_sec. Leaves nothing.
  std::uint16_t CHS_CylSec() const;
  // Chs_sec and Chs_cyl from a packed field.
  // Leaves: Chs_sec, Chs_cyl (Chs_head as it was).
  void CylSec_CHS(std::uint16_t field);

 private:
  Env env_;
};

}  // namespace vem
