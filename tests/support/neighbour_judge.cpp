/*
 * Compares a FAT16 volume before and after an operation and words each change that was not
 * allowed. The constructor takes the geometry from the partition table and boot sector and keeps a
 * snapshot; the may_ methods then collect exceptions, and changes() reads the volume again and
 * checks FAT entries, data clusters and root sectors against both. The judge therefore has to be
 * constructed before the operation runs. Sector positions count from the start of the volume, and
 * the geometry stays as first read.
 */
#include "support/neighbour_judge.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace vem::test {
namespace {

std::uint32_t le16(const std::uint8_t* p) { return p[0] | p[1] << 8; }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

std::vector<std::uint8_t> read_at(const std::string& image, std::uint64_t offset, std::size_t size) {
  std::ifstream f(image, std::ios::binary);
  std::vector<std::uint8_t> b(size, 0);
  f.seekg(static_cast<std::streamoff>(offset));
  f.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(size));
  // Reading past the end of the image is accepted and leaves zeros in the rest; a file that cannot
  // be opened fails without eof and throws.
  if (!f && !f.eof()) throw std::runtime_error("cannot read " + image);
  return b;
}

bool has(const std::vector<std::uint32_t>& v, std::uint32_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

}  // namespace

NeighbourJudge::NeighbourJudge(std::string image, int partition) : image_(std::move(image)) {
  const auto mbr = read_at(image_, 0, 512);
  const std::uint8_t* e = mbr.data() + 446 + 16 * partition;
  const std::uint32_t lba = le32(e + 8), count = le32(e + 12);
  start_ = std::uint64_t{lba} * 512;
  const auto bs = read_at(image_, start_, 512);
  spc_ = bs[13] ? bs[13] : 1;
  fat1_ = le16(&bs[14]);
  fat_secs_ = le16(&bs[22]);
  // Two FATs are assumed. With 4 reserved sectors, 80 per FAT and 1024 root entries, the root
  // starts at 164, takes 64 sectors, and data begins at 228.
  root_ = fat1_ + 2 * fat_secs_;
  root_secs_ = (le16(&bs[17]) * 32 + 511) / 512;
  data_ = root_ + root_secs_;
  const std::uint32_t total = le16(&bs[19]) ? le16(&bs[19]) : le32(&bs[32]);
  clusters_ = (std::min(total, count) - data_) / spc_;
  // Comes last, because read_volume sizes its read from the fields set above.
  before_ = read_volume();
}

std::vector<std::uint8_t> NeighbourJudge::read_volume() const {
  return read_at(image_, start_, (std::size_t{data_} + std::size_t{clusters_} * spc_) * 512);
}

std::uint16_t NeighbourJudge::fat_before(std::uint32_t c) const {
  return static_cast<std::uint16_t>(le16(before_.data() + std::size_t{fat1_} * 512 + 2 * std::size_t{c}));
}

NeighbourJudge& NeighbourJudge::may_write_root_entries(std::uint32_t first, std::uint32_t last) {
  // A sector holds 16 entries of 32 bytes and last is inclusive: entries 14 to 17 allow sectors 0
  // and 1.
  for (std::uint32_t s = first / 16; s <= last / 16; ++s) root_ok_.push_back(s);
  return *this;
}

NeighbourJudge& NeighbourJudge::may_write_cluster(std::uint32_t c) {
  clusters_ok_.push_back(c);
  return *this;
}

NeighbourJudge& NeighbourJudge::may_free_chain(std::uint32_t c) {
  // The walk ends at a value that is no data cluster, such as an end mark; the step limit ends a
  // chain that loops. Links come from the snapshot, so this also works after the operation.
  for (std::uint32_t steps = 0; c >= 2 && c < clusters_ + 2 && steps < clusters_; ++steps) {
    freed_ok_.push_back(c);
    c = fat_before(c);
  }
  return *this;
}

std::vector<std::string> NeighbourJudge::changes() const {
  const std::vector<std::uint8_t> after = read_volume();
  std::vector<std::string> out;
  const auto fat_after = [&](std::uint32_t c, std::uint32_t copy) {
    return le16(after.data() + (std::size_t{fat1_} + copy * fat_secs_) * 512 + 2 * std::size_t{c});
  };
  const auto same = [&](std::size_t offset, std::size_t size) {
    return std::equal(before_.begin() + static_cast<long>(offset), before_.begin() + static_cast<long>(offset + size),
                      after.begin() + static_cast<long>(offset));
  };
  for (std::uint32_t c = 2; c < clusters_ + 2; ++c) {
    const std::uint32_t was = fat_before(c);
    // A cluster that was free and is now in use may change in both FATs and in its data. A freed
    // one may only have its entry become 0: its data must stay as it was unless may_write_cluster
    // allows it.
    const bool taken = was == 0 && fat_after(c, 0) != 0;
    for (std::uint32_t copy = 0; copy < 2; ++copy)
      if (fat_after(c, copy) !=
              le16(before_.data() + (std::size_t{fat1_} + copy * fat_secs_) * 512 + 2 * std::size_t{c}) &&
          !taken && !(has(freed_ok_, c) && fat_after(c, copy) == 0))
        out.push_back("FAT " + std::to_string(copy + 1) + " entry of cluster " + std::to_string(c) + " changed");
    if (!taken && !has(clusters_ok_, c) &&
        !same((std::size_t{data_} + std::size_t{c - 2} * spc_) * 512, std::size_t{spc_} * 512))
      out.push_back("cluster " + std::to_string(c) + (was == 0 ? " (free)" : " (in use)") + " was written");
  }
  for (std::uint32_t s = 0; s < root_secs_; ++s)
    if (!has(root_ok_, s) && !same((std::size_t{root_} + s) * 512, 512))
      out.push_back("root sector " + std::to_string(s) + " was written");
  return out;
}

}  // namespace vem::test
