#pragma once
// Damage planted into a volume mkfs.fat and mtools made: the place of a short entry in the
// image, found by its 8.3 name in the root or in a directory, and bytes written over it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/mtools.h"

namespace vem::test {

struct VolumePlaces {
  std::uint64_t fat1 = 0, root = 0, data = 0;  // sectors from the image's start
  std::uint32_t root_sectors = 0, spc = 0;
  std::uint64_t cluster_sector(std::uint32_t c) const { return data + std::uint64_t{c - 2} * spc; }
};
VolumePlaces places_of(const ToolVolume& vol);

// The image offset of the short entry `name11` (8 name and 3 extension bytes) in the directory
// `dir` ("" the root; its first cluster as mshowfat gives it), throwing when there is none.
std::uint64_t entry_offset(const ToolVolume& vol, const std::string& dir, std::string_view name11);
// Writes `bytes` at an offset of the image.
void patch(const ToolVolume& vol, std::uint64_t offset, const std::vector<std::uint8_t>& bytes);
// The first cluster field of a short entry, written.
void set_entry_cluster(const ToolVolume& vol, std::uint64_t entry, std::uint16_t cluster);

}  // namespace vem::test
