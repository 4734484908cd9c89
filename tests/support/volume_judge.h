#pragma once
// The reference tools' view of the volumes the program makes: the partition table as sfdisk
// reads it, and each volume cut out of its image, checked by fsck.fat and listed by mdir.
//
// The FAT's entry 0 holds the cluster count less one, as the recorder's own formatting leaves
// it; fsck.fat expects the media byte there and, only with -F 1, goes on to say it would fix it.
// The boot sector's label field holds blanks while the root holds the label entry, so fsck.fat
// also says the two labels differ. Those remarks, and no other, are accepted. mtools needs
// MTOOLS_SKIP_CHECK=1 for the same entry 0.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/tools.h"

namespace vem::test {

struct TableEntry {
  std::uint64_t start, size;
  std::string type;
  bool operator==(const TableEntry&) const = default;
};
std::ostream& operator<<(std::ostream& os, const TableEntry& e);

// The partition table as sfdisk --dump reads it.
std::vector<TableEntry> sfdisk_table(const std::string& image);

// Cuts a partition out of the image into `out` (fsck.fat has no offset option); returns out.
std::string cut(const std::string& image, std::uint64_t first, std::uint64_t count, const std::string& out);

struct Verdict {
  std::vector<std::string> remarks;  // what fsck.fat says beyond the accepted remarks
  std::string summary;               // "N files, USED/TOTAL clusters"
  std::string label;                 // as mdir shows it
  std::string listing;               // mdir's output
};

// fsck.fat -n -F 1 and mdir (long names in UTF-8) of a cut-out volume whose root holds `root_label` and whose boot
// sector's label field holds `boot_label`.
Verdict judge(const std::string& volume, const std::string& root_label, const std::string& boot_label = "");

// A sparse image file of that many sectors in dir.
std::string sparse_image(const std::string& dir, const std::string& name, std::uint64_t sectors);

}  // namespace vem::test
