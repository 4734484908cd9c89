#pragma once
// The recorder's drives as files of whole sectors, for the disk tools: the card and the disk, and
// each partition their tables hold, found once when the folder is mounted.

#include <cstdint>
#include <string>
#include <vector>

#include "app/session.h"
#include "folder/server_log.h"

namespace vem {

struct RawFile {
  std::string name;                 // "card.img", "card-1.img", "disk.img", "disk-1.img".."disk-4.img"
  bool disk = false;                // on the disk (the ATA slave), else on the card
  std::uint32_t first = 0;          // the file's first sector on its drive
  std::uint32_t sectors = 0;        // the file's length in sectors
  std::uint32_t drive_sectors = 0;  // the size of its drive, from the identification
  std::uint64_t bytes() const { return std::uint64_t{sectors} * kSector; }
};

// Identifies the card and the disk and reads each one's partition table: a file for every drive
// that answered with a size, and one for each partition entry that is not empty (the card's first
// entry only, the one the recorder uses), cut at the drive's end. A table without its signature
// gives no partition files. The log hears of a drive that did not answer, a table that could not
// be read and a partition cut short.
std::vector<RawFile> find_raw_files(Session& session, ServerLog& log);

}  // namespace vem
