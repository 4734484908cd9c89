#pragma once
// Hand-made partitioned FAT16 images for tests: a partition table, a boot sector with chosen
// fields (also impossible ones), both FATs, the root directory and directory clusters, written
// into a sparse image file the emulator serves.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/dir_entries.h"

namespace vem::test {

struct VolumeSpec {
  std::uint32_t lba = 63;
  std::uint32_t sectors = 20000;  // partition size, as the entry gives it
  std::uint8_t type = 0x06;
  std::int32_t bytes_per_sec = 512;
  std::uint8_t sec_per_clus = 4;
  std::int32_t reserved = 1;
  std::int32_t fat_secs = 0;  // 0: enough for the clusters
  std::int32_t root_entries = 512;
};

class FatImage {
 public:
  // A sparse image of `total` sectors.
  FatImage(std::string path, std::uint32_t total);

  // Partition entry n (0..3) and, unless format is false, the volume in it.
  void add(int n, const VolumeSpec& spec, bool format = true);

  // Geometry of the last volume added.
  std::uint32_t fat1() const { return fat1_; }
  std::uint32_t fat_secs() const { return fat_secs_; }
  std::uint32_t root() const { return root_; }
  std::uint32_t data() const { return data_; }
  std::uint32_t clusters() const { return clusters_; }
  std::uint32_t cluster_lba(std::uint32_t c) const { return data_ + (c - 2) * spc_; }

  void set_fat(std::uint32_t c, std::uint16_t value);  // in both FATs
  std::uint16_t fat(std::uint32_t c, int copy = 0) const;
  void chain(const std::vector<std::uint32_t>& clusters);  // links them, the last ends the chain
  // Directory entries from slot 0 of the root or of cluster c (the rest of it zero).
  void root_entries(const std::vector<Entry>& entries);
  void cluster_entries(std::uint32_t c, const std::vector<Entry>& entries);

  void write(std::uint64_t lba, const std::vector<std::uint8_t>& bytes, std::size_t offset = 0);
  std::vector<std::uint8_t> read(std::uint64_t lba, std::uint32_t sectors) const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::uint32_t fat1_ = 0, fat_secs_ = 0, root_ = 0, data_ = 0, clusters_ = 0, spc_ = 1;
};

// Collects the entries of a directory as DirWriter puts them.
std::vector<Entry> entries(const std::function<void(DirWriter&)>& fill);

// A card of 40000 sectors with one volume: "Nagranie 1.wav" (5000 bytes, clusters 3 and 5) and
// the empty directory MUSIC (cluster 4) in its root.
FatImage file_and_directory_card(const std::string& path);

}  // namespace vem::test
