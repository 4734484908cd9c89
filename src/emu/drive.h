#pragma once
// One ATA drive of the recorder (the card or the disk) on an image file.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "emu/identify.h"

namespace vem::emu {

// Sectors first..last, both inclusive.
struct SectorRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  bool operator==(const SectorRange&) const = default;
};

// "FIRST-LAST[,FIRST-LAST...]", decimal LBAs, FIRST <= LAST; false for anything else.
bool parse_sector_ranges(std::string_view text, std::vector<SectorRange>& out);

struct DriveConfig {
  std::string image;               // empty: no drive attached
  std::uint32_t create_sectors = 0;  // size of the image made when it is missing (0: never make one)
  std::uint32_t sectors = 0;       // sectors the drive reports (0: the image's size / 512)
  std::string model;
  std::string serial;
  std::uint16_t heads = 16;
  std::uint16_t sectors_per_track = 63;
  // A failing drive: a request touching any of these is not carried out and answered not ready.
  std::vector<SectorRange> bad_sectors;
};

class Drive {
 public:
  Drive() = default;
  Drive(const Drive&) = delete;
  Drive& operator=(const Drive&) = delete;
  ~Drive();

  // Opens (or makes, sparse) the image read/write and locks it for this program; returns why it
  // failed (another program holding it, for one), empty on success.
  std::string open(const DriveConfig& cfg, bool card);

  bool present() const { return fd_ >= 0; }
  std::uint32_t sectors() const { return info_.sectors; }
  // False for an absent drive, a range past the end or an I/O error.
  bool read(std::uint32_t lba, std::uint32_t count, std::uint8_t* dst) const;
  bool write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* src);
  // All zeros for an absent drive.
  std::array<std::uint8_t, vem::identify::kBytes> identify() const;

 private:
  bool in_range(std::uint32_t lba, std::uint32_t count) const;
  bool touches_bad(std::uint32_t lba, std::uint32_t count) const;

  int fd_ = -1;
  IdentifyInfo info_;
  std::vector<SectorRange> bad_;
};

}  // namespace vem::emu
