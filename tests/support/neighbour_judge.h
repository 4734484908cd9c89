#pragma once
// A judge of what a write operation touched on a FAT16 volume in an image file, read past the
// program from the image's own partition table and boot sector. It records the whole volume
// before the operation; afterwards every data cluster must be byte-identical except the ones the
// operation newly took in the FAT and the ones it was allowed to write (a directory's clusters),
// every root sector except the allowed ones, and every FAT entry except newly taken clusters and
// the chains it was allowed to free.

#include <cstdint>
#include <string>
#include <vector>

namespace vem::test {

class NeighbourJudge {
 public:
  // Records the volume of partition entry `partition` (0..3) of the image.
  explicit NeighbourJudge(std::string image, int partition = 0);

  NeighbourJudge& may_write_root_entries(std::uint32_t first, std::uint32_t last);  // their sectors
  NeighbourJudge& may_write_cluster(std::uint32_t c);
  NeighbourJudge& may_free_chain(std::uint32_t first);  // as the FAT held it before

  // Each change the operation had no business making, in words; empty when none.
  std::vector<std::string> changes() const;

  std::uint32_t clusters() const { return clusters_; }
  std::uint16_t fat_before(std::uint32_t c) const;

 private:
  std::vector<std::uint8_t> read_volume() const;

  std::string image_;
  std::uint64_t start_ = 0;  // byte offset of the volume
  std::uint32_t fat1_ = 0, fat_secs_ = 0, root_ = 0, root_secs_ = 0, data_ = 0, spc_ = 1, clusters_ = 0;
  std::vector<std::uint8_t> before_;
  std::vector<std::uint32_t> root_ok_, clusters_ok_, freed_ok_;
};

}  // namespace vem::test
