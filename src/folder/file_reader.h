#pragma once
// A file of the volume read in place: its cluster chain mapped once into runs of adjacent
// clusters, and a window of whole transfer chunks read ahead, so that a program reading in small
// pieces moves the file in as few sector requests as a copy of the whole file does.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "folder/card_reader.h"
#include "folder/card_tree.h"

namespace vem {

// Sectors read ahead: ten transfer chunks.
constexpr std::uint32_t kWindowSectors = 10 * kChunkSectors;

class FileReader {
 public:
  FileReader(CardReader& reader, const Node& file);

  // `size` bytes from `offset` into out, fewer only at the end of the file: the count (0 at or
  // past the end), or -EIO when the link failed or the chain does not reach that far.
  long read(std::uint64_t offset, std::size_t size, char* out);

 private:
  struct Run {
    std::uint32_t first_sector;  // of the file
    std::uint32_t lba;
    std::uint32_t sectors;
  };
  void map_chain();
  int fill(std::uint32_t sector);

  CardReader& reader_;
  Node file_;
  bool mapped_ = false;
  std::vector<Run> runs_;
  std::uint64_t reach_ = 0;  // bytes of the file the chain covers
  std::vector<std::uint8_t> window_;
  std::uint64_t window_at_ = 0;
};

}  // namespace vem
