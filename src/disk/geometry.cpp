/*
 * Turns the boot sector's layout fields into absolute sector positions and a cluster count.
 * layout_of only reads and tolerates bad values, so the mount can run its checks on the result.
 * set_geometry trusts those checks and writes the shared VolumeState; Boot_sec, Part_start,
 * Sec_per_clus and Act_drive must be set before it runs.
 */
#include "disk/geometry.h"

#include <algorithm>

#include "base/bytes.h"
#include "records/first_sectors.h"

namespace vem {

Layout layout_of(const Bytes<512>& bs) {
  Layout l{};
  l.bytes_per_sec = lds16(bs.data() + boot_sec::bytes_per_sec);
  l.sec_per_clus = bs[boot_sec::sec_per_clus];
  l.reserved = lds16(bs.data() + boot_sec::reserved_secs);
  l.fat_secs = lds16(bs.data() + boot_sec::fat_secs);
  const std::uint16_t total16 = ld16(bs.data() + boot_sec::total_secs16);
  l.total_secs = total16 != 0 ? total16 : ld32(bs.data() + boot_sec::total_secs32);
  l.root_entries = lds16(bs.data() + boot_sec::root_entries);
  // Rounds up to whole sectors: 1024 entries of 32 bytes at 512 bytes per sector give 64. Without
  // the guard a zero sector size would divide by zero; root_secs then stays 0.
  if (l.bytes_per_sec > 0 && l.root_entries >= 0)
    l.root_secs = (static_cast<std::uint64_t>(l.bytes_per_sec) + 32u * static_cast<std::uint64_t>(l.root_entries) - 1) /
                  static_cast<std::uint64_t>(l.bytes_per_sec);
  l.overhead = static_cast<std::uint64_t>(std::max(l.reserved, 0)) +
               2u * static_cast<std::uint64_t>(std::max(l.fat_secs, 0)) + l.root_secs;
  return l;
}

void set_geometry(State& st, std::uint32_t part_secs) {
  VolumeState& v = st.vol;
  const Layout l = layout_of(st.Boot_sec);
  v.Fat1_start = v.Part_start + static_cast<std::uint32_t>(l.reserved);
  v.Fat2_start = v.Fat1_start + static_cast<std::uint32_t>(l.fat_secs);
  v.Root_start = v.Fat2_start + static_cast<std::uint32_t>(l.fat_secs);
  v.Root_secs = static_cast<std::uint32_t>(l.root_secs);
  v.Data_start = v.Root_start + v.Root_secs;
  const std::uint32_t in_front = v.Data_start - v.Part_start;
  // The max keeps the unsigned subtraction below from wrapping when the volume's own total is
  // smaller than its overhead: it then holds 0 clusters.
  const std::uint32_t secs =
      l.total_secs != 0 && l.total_secs < part_secs ? std::max(l.total_secs, in_front) : part_secs;
  if (st.sec.Act_drive < v.Clus_count.size() && v.Sec_per_clus != 0)
    v.Clus_count[st.sec.Act_drive] =
        static_cast<std::uint16_t>((secs - in_front) / v.Sec_per_clus);
}

}  // namespace vem
