#pragma once
// The 512-byte ATA IDENTIFY DEVICE data the recorder sends for a drive.

#include <array>
#include <cstdint>
#include <string>

#include "records/identify_record.h"

namespace vem::emu {

struct IdentifyInfo {
  std::string model;   // up to 40 characters
  std::string serial;  // up to 20 characters
  std::uint16_t heads = 16;
  std::uint16_t sectors_per_track = 63;
  std::uint32_t sectors = 0;  // total LBA28 sectors
  bool card = false;          // a CompactFlash card rather than a fixed disk
};

// Text fields go out in reading order, blank padded (the host shows them as received).
std::array<std::uint8_t, identify::kBytes> build_identify(const IdentifyInfo& info);

}  // namespace vem::emu
