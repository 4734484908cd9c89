#pragma once
// A new FAT16 volume's boot sector: the fixed parts every new volume gets (Zrob_Bootsector), the
// BPB values that follow from its size, and the cluster size and FAT size rules.

#include <cstdint>

#include "model/state.h"

namespace vem {

constexpr std::uint32_t kMaxPartSecs = 0x8000FF;    // largest new partition, 8,388,863 sectors
constexpr std::uint32_t kMaxFat16Clusters = 65524;  // more and other systems take it for FAT32
constexpr std::uint16_t kNewRootEntries = 1024;     // 64 root sectors
constexpr std::uint8_t kNewDriveNumber = 0x80;      // a fixed disk: both drives carry a partition table

// Offsets 0..10 and 43..511: jump, OEM name, blank label, type "FAT16   ", boot code and its
// message, zeros, the signature. Offsets 11..42 are left as they are.
void Zrob_Bootsector(Bytes<512>& boot);

// Sectors per cluster of a volume of `count` sectors: 1 up to 0x100FF, doubling at each
// 0x?00FF step, 128 from 4,194,560.
std::uint8_t sec_per_clus_for(std::uint32_t count);
// Sectors per FAT: count - 195 halved until it is at most 256 (at most 28 times), plus 1,
// capped at 256.
std::uint16_t fat_secs_for(std::uint32_t count);
// Data clusters of a new volume of `count` sectors (1 reserved sector, two FATs, 64 root sectors).
std::uint32_t clusters_for(std::uint32_t count);
// `count`, lowered to the largest size whose cluster count stays within FAT16's limit.
std::uint32_t fat16_fit(std::uint32_t count);

struct NewVolume {
  std::uint32_t count;  // sectors of the partition
  std::uint8_t media;   // 0xF0 the card, 0xF8 the disk
  std::uint16_t sectors_per_track, heads;
  std::uint32_t serial;
};

// The BPB of a new volume and its extended fields (drive number, signature 0x29, serial), over
// a boot sector Zrob_Bootsector has filled.
void set_new_bpb(Bytes<512>& boot, const NewVolume& v);

}  // namespace vem
