#pragma once
// Conversions between sector addresses (LBA) and the cylinder/head/sector fields of partition
// entries, with the identified translation geometry of the card or the disk.

#include <cstdint>
#include <optional>

namespace vem {

struct State;

// A sector's cylinder, head and sector number (1..63) in a drive's translation geometry.
struct ChsAddress {
  std::int32_t cyl = 0, head = 0, sec = 0;
  bool operator==(const ChsAddress&) const = default;
};

class Chs {
 public:
  explicit Chs(const State& st) : st_(st) {}

  // The address of lba on the card (drive 0) or the disk (any other value); none when lba lies
  // past Drive_secs, or when the drive reported 0 heads or 0 sectors per track (later ATA
  // revisions may report no CHS translation: there is nothing to divide by).
  // Reads: Pcc_heads and Pcc_spt, or Hdd_heads and Hdd_spt; Drive_secs.
  std::optional<ChsAddress> LBA_CHS(std::uint32_t lba, int drive) const;

 private:
  const State& st_;
};

// The packed cylinder/sector field of an address (stored little-endian); its head goes apart.
std::uint16_t CHS_CylSec(const ChsAddress& at);
// The cylinder and sector of a packed field (head 0).
ChsAddress CylSec_CHS(std::uint16_t field);

}  // namespace vem
