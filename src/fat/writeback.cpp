#include "fat/writeback.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "fat/fat_table.h"
#include "fat/volume.h"
#include "records/first_sectors.h"

namespace vem {
namespace {

// The runs of set bits among the first `count`: fn(first, n) for each, in ascending order;
// stops at the first run whose write fails, and gives its result.
template <class Bits, class Fn>
SectorResult for_each_run(const Bits& bits, std::uint32_t count, Fn fn) {
  for (std::uint32_t s = 0; s < count;) {
    if (!bits.test(s)) {
      ++s;
      continue;
    }
    std::uint32_t e = s;
    while (e < count && bits.test(e)) ++e;
    if (SectorResult r = fn(s, e - s); !r) return r;
    s = e;
  }
  return {};
}

// Whether the drive holds sector `s` of Dir_buf, at drive sector lba, as Dir_buf holds it now.
bool drive_holds(const State& st, std::uint32_t s, std::uint32_t lba) {
  const std::size_t at = std::size_t{s} * kSector;
  return st.written.Dir_lba[s] == lba && std::memcmp(st.Dir_disk.data() + at, st.Dir_buf.data() + at, kSector) == 0;
}

// Nothing is written while the volume's latch is set or no usable geometry is there.
SectorResult not_writable(const State& st) {
  if (st.sec.Fs_error)
    return SectorResult::failed(SectorResult::End::refused, "the volume ran out of room earlier: read it again");
  if (!volume_usable(st)) return SectorResult::failed(SectorResult::End::refused, "no volume is mounted");
  return {};
}

}  // namespace

void dir_sector_known(State& st, std::uint32_t sector, std::uint32_t lba) {
  if (sector >= st.written.Dir_lba.size()) return;
  std::memcpy(st.Dir_disk.data() + std::size_t{sector} * kSector, st.Dir_buf.data() + std::size_t{sector} * kSector,
              kSector);
  st.written.Dir_lba[sector] = lba;
}

bool dir_sector_on_drive(const State& st, std::uint32_t sector) {
  return sector < st.written.Dir_lba.size() && st.written.Dir_lba[sector] != 0 &&
         drive_holds(st, sector, st.written.Dir_lba[sector]);
}

void dir_sectors_forgotten(State& st) { st.written.Dir_lba.fill(0); }

Writeback::Writeback(Env env, SectorTransfers& sectors) : env_(env), sectors_(sectors) {}

SectorResult Writeback::write_dir_run(std::uint32_t s, std::uint32_t n, std::uint32_t lba) {
  State& st = env_.st;
  std::memcpy(st.Sec_buf.data(), st.Dir_buf.data() + std::size_t{s} * kSector, std::size_t{n} * kSector);
  // What a failed write left on the drive is unknown.
  for (std::uint32_t j = s; j < s + n; ++j) st.written.Dir_lba[j] = 0;
  SectorResult r = write_checked(st, sectors_, lba, lba + n - 1);
  if (r)
    for (std::uint32_t j = 0; j < n; ++j) dir_sector_known(st, s + j, lba + j);
  return r;
}

SectorResult Writeback::write_dir_sectors(std::uint32_t first, std::uint32_t count, std::uint32_t lba) {
  const State& st = env_.st;
  std::bitset<kDirBufSectors> changed;
  for (std::uint32_t k = 0; k < count; ++k)
    if (whole_ || !drive_holds(st, first + k, lba + k)) changed.set(k);
  return for_each_run(changed, count,
                      [&](std::uint32_t k, std::uint32_t n) { return write_dir_run(first + k, n, lba + k); });
}

SectorResult Writeback::Zapis_Katalgu(std::int32_t index) {
  State& st = env_.st;
  if (SectorResult no = not_writable(st); !no) return no;
  if (index < 0 || static_cast<std::uint32_t>(index) >= st.dir.Dir_count) return {};  // no entry: nothing to write
  const auto s = static_cast<std::uint32_t>(index) / 16;
  if (st.dir.In_subdir == 1) {
    const std::uint32_t spc = st.vol.Sec_per_clus;
    const std::uint32_t k = s / spc;
    const std::uint32_t c = (st.dir.Clus_list[k] & 0xFFFF) + 2;
    // Dir_count never passes the chain read, but stay on the volume.
    if (!in_volume(st, c))
      return SectorResult::failed(SectorResult::End::refused, "the directory's cluster lies outside the volume");
    return write_dir_sectors(k * spc, spc, cluster_lba(st, c));
  }
  return write_dir_sectors(s, 1, st.vol.Root_start + s);
}

Writeback::DirWrite Writeback::write_dir_changes() {
  State& st = env_.st;
  if (SectorResult no = not_writable(st); !no) return {no};
  const std::uint32_t spc = st.vol.Sec_per_clus;
  const std::uint32_t sectors = std::min<std::uint32_t>(st.dir.Dir_count / 16, kDirBufSectors);
  // The drive sector of directory sector s; 0 for a cluster outside the volume.
  auto lba_of = [&](std::uint32_t s) -> std::uint32_t {
    if (st.dir.In_subdir != 1) return st.vol.Root_start + s;
    const std::uint32_t c = (st.dir.Clus_list[s / spc] & 0xFFFF) + 2;
    return in_volume(st, c) ? cluster_lba(st, c) + s % spc : 0;
  };
  auto differs = [&](std::uint32_t s) { return !drive_holds(st, s, lba_of(s)); };
  // The whole write-back takes the whole sector or cluster of every change.
  const std::uint32_t unit = st.dir.In_subdir == 1 ? spc : 1;
  auto changed = [&](std::uint32_t s) {
    if (!whole_) return differs(s);
    const std::uint32_t from = s / unit * unit;
    for (std::uint32_t j = from; j < from + unit && j < sectors; ++j)
      if (differs(j)) return true;
    return false;
  };
  if (st.dir.In_subdir == 1 && spc == 0)
    return {SectorResult::failed(SectorResult::End::refused, "no volume is mounted")};
  for (std::uint32_t s = 0; s < sectors;) {
    if (!changed(s)) {
      ++s;
      continue;
    }
    const std::uint32_t lba = lba_of(s);
    if (lba == 0)  // Dir_count never passes the chain read, but stay on the volume
      return {SectorResult::failed(SectorResult::End::refused, "the directory's cluster lies outside the volume"), s,
              1};
    std::uint32_t n = 1;
    while (s + n < sectors && n < kChunkSectors && lba_of(s + n) == lba + n && changed(s + n)) ++n;
    if (SectorResult r = write_dir_run(s, n, lba); !r) return {r, s, n};
    s += n;
  }
  return {};
}

SectorResult Writeback::Zapis_FAT() {
  State& st = env_.st;
  if (SectorResult no = not_writable(st); !no) return no;
  const std::int32_t f = lds16(st.Boot_sec.data() + boot_sec::fat_secs);
  if (f < 1 || f > static_cast<std::int32_t>(kFatBufSectors))
    return SectorResult::failed(SectorResult::End::refused, "the boot sector gives no usable FAT size");
  const auto secs = static_cast<std::uint32_t>(f);
  WrittenState& w = st.written;
  // FAT copies elsewhere than the ones last loaded (a new partition's) get everything.
  if (whole_ || w.Fat1_home != st.vol.Fat1_start) w.Fat1_stale.set();
  if (whole_ || w.Fat2_home != st.vol.Fat2_start) w.Fat2_stale.set();
  w.Fat1_home = st.vol.Fat1_start;
  w.Fat2_home = st.vol.Fat2_start;
  auto write_copy = [&](FatStale& stale, std::uint32_t start) {
    return for_each_run(stale, secs, [&](std::uint32_t s, std::uint32_t n) {
      std::memcpy(st.Sec_buf.data(), st.Fat_buf.data() + std::size_t{s} * kSector, std::size_t{n} * kSector);
      SectorResult r = write_checked(st, sectors_, start + s, start + s + n - 1);
      if (r)
        for (std::uint32_t j = s; j < s + n; ++j) stale.reset(j);
      return r;
    });
  };
  if (SectorResult r = write_copy(w.Fat1_stale, st.vol.Fat1_start); !r) return r;  // FAT 2 waits for FAT 1
  return write_copy(w.Fat2_stale, st.vol.Fat2_start);
}

}  // namespace vem
