#include "fat/fat_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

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
  // Four entries to a word rather than one entry a step: this runs after every change, over up
  // to 65536 entries, and a step costs much in the sanitizer and fuzzing builds.
  constexpr std::uint64_t kLow = 0x00FF00FF00FF00FFull, kCarry = 0x0100010001000100ull;
  const std::uint32_t inside = std::min(top_, static_cast<std::uint32_t>(fat_.size() / 2));
  std::uint32_t free = 0, c = 2;
  for (; c + 4 <= inside; c += 4) {
    std::uint64_t w;
    std::memcpy(&w, fat_.data() + 2 * std::size_t{c}, sizeof w);
    // Each entry's low byte becomes the OR of its two bytes; adding 0xFF to it carries into
    // bit 8 exactly when that is not 0.
    const std::uint64_t used = (((w | w >> 8) & kLow) + kLow) & kCarry;
    free += 4 - static_cast<std::uint32_t>(std::popcount(used));
  }
  for (; c < inside; ++c) free += (fat_[2 * c] | fat_[2 * c + 1]) == 0;
  // Entries past the table read as 0, as get has them.
  const std::uint32_t past = std::max<std::uint32_t>(inside, 2);
  if (top_ > past) free += top_ - past;
  return static_cast<std::uint16_t>(free);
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
