#pragma once
// A partitioned image with a FAT16 volume made by sfdisk and mkfs.fat, reached with mtools, and
// judged by mdir and fsck.fat: the independent tools the volume code is checked against.

#include <cstdint>
#include <string>
#include <vector>

#include "support/tools.h"

namespace vem::test {

class ToolVolume {
 public:
  // Makes image: a table with one type-6 partition at 63 and a FAT16 volume with 1024 root
  // entries in it (sectors_per_cluster 0: mkfs.fat's choice).
  ToolVolume(std::string image, std::uint32_t part_secs, int sectors_per_cluster = 0);

  static constexpr std::uint32_t kPartStart = 63;
  const std::string& image() const { return image_; }
  std::uint32_t part_secs() const { return part_secs_; }

  // mtools arguments for a path on the volume ("" the root).
  std::string on(const std::string& path) const;
  // Runs a shell command with mtools' environment; false (and the output) when it fails.
  Outcome sh(const std::string& command) const;
  // Copies a made-up file of `size` bytes to `path` on the volume.
  bool put(const std::string& path, std::size_t size) const;

  Outcome mdir(const std::string& path) const;
  // The recorder list of a directory as mdir lists it: long name or 8.3 form, " / ", the
  // column; "." left out; directories first, each group in the list's order.
  std::vector<std::string> expected_items(const std::string& path) const;
  // fsck.fat -n of the partition cut out of the image, and whether it found the volume clean:
  // nothing but its version line and its summary line.
  Outcome fsck(bool verbose = false) const;
  static bool clean(const Outcome& fsck);

 private:
  std::string image_;
  std::uint32_t part_secs_;
};

}  // namespace vem::test
