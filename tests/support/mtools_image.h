#pragma once
// FAT16 volumes on image files, made and judged by the reference tools: sfdisk writes the
// partition table (one partition from sector 63 to the end), mkfs.fat the volume, mtools put
// files on it and read them back, fsck.fat judges its structure.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vem::test {

class MtoolsImage {
 public:
  static constexpr std::uint32_t kPartStart = 63;

  // Makes the image of `sectors` sectors; error() says why when a tool failed.
  MtoolsImage(std::string path, std::uint32_t sectors, int sec_per_clus, int root_entries = 1024);

  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

  // mtools paths are "::NAME", "::DIR/NAME" (UTF-8).
  bool put(const std::string& pc_file, const std::string& rec_path);
  // Several PC files into one recorder directory ("::DIR/"), under their own names.
  bool put_all(const std::vector<std::string>& pc_files, const std::string& rec_dir);
  bool mkdir(const std::string& rec_path);
  // The bytes of a recorder file as mcopy reads them, nullopt when it cannot; with mtime, the
  // modification time mcopy -m gives the copy (seconds since the epoch).
  std::optional<std::string> read(const std::string& rec_path, std::int64_t* mtime = nullptr) const;
  // mdir's listing of a directory ("::", "::DIR"); empty when mdir fails.
  std::string listing(const std::string& rec_dir) const;
  // What fsck.fat -n says about the volume beyond its version line and its summary line.
  std::vector<std::string> fsck_remarks() const;

  // The clusters of a file's chain as mshowfat lists them, in chain order.
  std::vector<std::uint32_t> chain_of(const std::string& rec_path) const;
  // Writes a FAT entry into both FATs of the image (a damaged volume for a test).
  void set_fat_entry(std::uint32_t cluster, std::uint16_t value);

  // The volume's geometry from its boot sector.
  std::uint32_t sec_per_clus() const;
  std::uint32_t clusters() const;
  std::uint32_t root_entries() const;

 private:
  std::string mt() const;  // the -i argument of mtools
  std::string path_;
  std::string error_;
};

// A PC file of `size` bytes of a pattern that differs from file to file (seeded) and from
// sector to sector; returns its bytes.
std::string make_pc_file(const std::string& path, std::size_t size, unsigned seed);
std::string slurp(const std::string& path);
// Equal bytes; on a difference it tells the sizes and the first differing offset instead of
// printing both.
::testing::AssertionResult same_bytes(const std::string& got, const std::string& want);

}  // namespace vem::test
