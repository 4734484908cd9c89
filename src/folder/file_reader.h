#pragma once
// A file of the volume read in place: its cluster chain mapped once into runs of adjacent
// clusters, and a window read ahead. A read that does not follow the last one fetches about what
// it asks (a program reading headers pays for little more than the headers); each read that
// follows on doubles the window in whole transfer chunks, up to ten, so that a program reading a
// whole file in small pieces needs one request more than a copy of the file, the first read's.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "folder/card_reader.h"
#include "folder/card_tree.h"

namespace vem {

// Sectors read ahead at most: ten transfer chunks.
constexpr std::uint32_t kWindowSectors = 10 * kChunkSectors;
// The least a read fetches.
constexpr std::uint32_t kFirstReadSectors = 8;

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
  // The window from this sector of the file, `wanted` sectors or more if reads follow on.
  int fill(std::uint32_t sector, std::uint32_t wanted);

  CardReader& reader_;
  Node file_;
  bool mapped_ = false;
  std::vector<Run> runs_;
  std::uint64_t reach_ = 0;  // bytes of the file the chain covers
  std::vector<std::uint8_t> window_;
  std::uint64_t window_at_ = 0;
};

}  // namespace vem
