/*
 * Finds a directory entry inside a volume's image file and overwrites bytes of it in place.
 * places_of derives the layout from the boot sector, entry_offset searches the root or a
 * directory's clusters by it, and the offset found goes to patch or set_entry_cluster. Offsets
 * count from the start of the image, not of the partition, and the layout is read afresh on each
 * search.
 */
#include "support/entry_patch.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "base/bytes.h"
#include "records/dir_entries.h"
#include "records/first_sectors.h"

namespace vem::test {
namespace {

std::vector<std::uint8_t> read_at(const std::string& image, std::uint64_t offset, std::size_t n) {
  std::vector<std::uint8_t> out(n);
  std::ifstream f(image, std::ios::binary);
  f.seekg(static_cast<std::streamoff>(offset));
  f.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n));
  // A short read also sets the fail state, so a returned vector holds all n bytes from the file.
  if (!f) throw std::runtime_error("cannot read " + image);
  return out;
}

}  // namespace

VolumePlaces places_of(const ToolVolume& vol) {
  const std::uint64_t start = ToolVolume::kPartStart;
  const auto b = read_at(vol.image(), start * 512, 512);
  VolumePlaces p;
  p.fat1 = start + ld16(b.data() + boot_sec::reserved_secs);
  p.root = p.fat1 + std::uint64_t{b[boot_sec::num_fats]} * ld16(b.data() + boot_sec::fat_secs);
  // Rounded up to whole sectors: 512 entries take 32 sectors, 513 take 33.
  p.root_sectors = (ld16(b.data() + boot_sec::root_entries) * 32u + 511) / 512;
  p.data = p.root + p.root_sectors;
  p.spc = b[boot_sec::sec_per_clus];
  return p;
}

std::uint64_t entry_offset(const ToolVolume& vol, const std::string& dir, std::string_view name11) {
  const VolumePlaces p = places_of(vol);
  std::vector<std::pair<std::uint64_t, std::uint32_t>> stretches;  // first sector, sectors
  if (dir.empty()) {
    stretches.emplace_back(p.root, p.root_sectors);
  } else {
    // A directory's clusters need not be adjacent, so each link of its chain becomes a stretch of
    // its own.
    for (std::uint32_t c : vol.chain_of(dir)) stretches.emplace_back(p.cluster_sector(c), p.spc);
  }
  for (const auto& [first, sectors] : stretches) {
    const auto bytes = read_at(vol.image(), first * 512, std::size_t{sectors} * 512);
    // Slots are compared as raw bytes up to the end of the stretch, with no stop at an end mark.
    // name11 has to be padded to full length, since memcmp ignores the view's size.
    for (std::size_t at = 0; at < bytes.size(); at += kEntry)
      if (std::memcmp(bytes.data() + at, name11.data(), dir_entry::short_len) == 0) return first * 512 + at;
  }
  throw std::runtime_error("no entry " + std::string(name11) + " in '" + dir + "'");
}

void patch(const ToolVolume& vol, std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
  // Opening with both in and out keeps the existing content; out alone would truncate the image.
  std::fstream f(vol.image(), std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + vol.image());
}

void set_entry_cluster(const ToolVolume& vol, std::uint64_t entry, std::uint16_t cluster) {
  // Low byte first: cluster 0x1234 is stored as 34 12.
  patch(vol, entry + dir_entry::cluster,
        {static_cast<std::uint8_t>(cluster & 0xFF), static_cast<std::uint8_t>(cluster >> 8)});
}

}  // namespace vem::test
