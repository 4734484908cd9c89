#pragma once
// A partitioned image with a FAT16 volume made by sfdisk and mkfs.fat, reached with mtools, and
// judged by mdir and fsck.fat: the independent tools the volume code is checked against.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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
  // mtools from now on writes and reads the bytes of 8.3 names in this DOS code page (1250:
  // "Ś" is 0x8C), as a computer set to it does.
  void use_codepage(int codepage);
  // Runs a shell command with mtools' environment; false (and the output) when it fails.
  Outcome sh(const std::string& command) const;
  // Copies a made-up file of `size` bytes to `path` on the volume.
  bool put(const std::string& path, std::size_t size) const;
  // Copies PC files: one to `path`, or several into the directory `dir` under their names.
  bool put_file(const std::string& pc_file, const std::string& path) const;
  bool put_files(const std::vector<std::string>& pc_files, const std::string& dir) const;
  bool mkdir(const std::string& path) const;
  // The bytes of a file on the volume as mcopy reads them, nullopt when it cannot; with mtime,
  // the modification time mcopy -m gives the copy (seconds since the epoch).
  std::optional<std::string> get(const std::string& path, std::int64_t* mtime = nullptr) const;
  // The clusters of a file's chain as mshowfat lists them, in chain order.
  std::vector<std::uint32_t> chain_of(const std::string& path) const;
  // A FAT entry written into both FATs of the image (a damaged volume for a test).
  void set_fat(std::uint32_t cluster, std::uint16_t value) const;
  std::uint32_t sec_per_clus() const;

  Outcome mdir(const std::string& path) const;
  // The recorder list of a directory as mdir lists it: long name or 8.3 form, " / ", the
  // column; "." left out; directories first, each group in the list's order.
  std::vector<std::string> expected_items(const std::string& path) const;
  // The same items in the same order, each name as other systems show it (UTF-8): the long name
  // in full, else the 8.3 name as mdir prints it; what vemctl ls shows.
  std::vector<std::string> shown_items(const std::string& path) const;
  // fsck.fat -n of the partition cut out of the image, and whether it found the volume clean:
  // nothing but its version line and its summary line.
  Outcome fsck(bool verbose = false) const;
  static bool clean(const Outcome& fsck);
  // What fsck.fat -n says beyond its version line and its summary line.
  std::vector<std::string> fsck_remarks() const;

 private:
  // Each item of expected_items with the name shown_items gives it.
  std::vector<std::pair<std::string, std::string>> listed_by_mdir(const std::string& path) const;

  std::string image_;
  std::uint32_t part_secs_;
  std::string config_;  // MTOOLSRC's setting, or ""
};

}  // namespace vem::test
