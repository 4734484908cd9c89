#include "fat/fat_table.h"

#include "base/bytes.h"
#include "fat/volume.h"

namespace vem {
namespace {

constexpr std::size_t kEntriesPerSector = kSector / 2;

}  // namespace

FatTable::FatTable(std::span<std::uint8_t> fat, std::uint32_t top, FatStale* stale1, FatStale* stale2)
    : fat_(fat), top_(top), stale1_(stale1), stale2_(stale2) {}

std::uint16_t FatTable::get(std::uint32_t c) const {
  const std::size_t at = 2 * std::size_t{c};
  return at + 2 <= fat_.size() ? ld16(fat_.data() + at) : 0;
}

void FatTable::set(std::uint32_t c, std::uint16_t value) {
  const std::size_t at = 2 * std::size_t{c};
  if (at + 2 > fat_.size()) return;
  st16(fat_.data() + at, value);
  const std::size_t sector = c / kEntriesPerSector;
  if (sector >= kFatBufSectors) return;
  if (stale1_) stale1_->set(sector);
  if (stale2_) stale2_->set(sector);
}

std::uint16_t FatTable::first_free(std::uint32_t start) const {
  if (start <= 1) return 0;
  for (std::uint32_t c = start; c <= top_; ++c)
    if (get(c) == 0) return static_cast<std::uint16_t>(c);
  return 0;
}

std::uint16_t FatTable::free_count() const {
  std::uint16_t free = 0;
  for (std::uint32_t c = 2; c < top_; ++c)
    if (get(c) == 0) ++free;
  return free;
}

FatTable fat_table(State& st) {
  return FatTable(std::span<std::uint8_t>(st.Fat_buf.data(), 2 * kFatEntries), clus_top(st), &st.written.Fat1_stale,
                  &st.written.Fat2_stale);
}

void fat_loaded(State& st) {
  WrittenState& w = st.written;
  w.Fat1_home = st.vol.Fat1_start;
  w.Fat2_home = st.vol.Fat2_start;
  w.Fat1_stale.reset();
  w.Fat2_stale.set();
}

}  // namespace vem
