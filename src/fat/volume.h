#pragma once
// What the FAT operations share about the mounted volume: whether its geometry is usable, the
// bounds of its clusters, its FAT in Fat_buf, the entry being examined, and sector transfers
// that say whether they worked.

#include <cstddef>
#include <cstdint>

#include "link/sector_result.h"
#include "model/state.h"

namespace vem {

class SectorTransfers;

constexpr std::uint16_t kChainEnd = 0xFFF8;  // FAT values from here on end a chain
constexpr std::uint32_t kMaxChainSteps = 65528;
constexpr std::size_t kFatEntries = 131074;  // entries Fat_buf holds

// A volume whose geometry can be used: mounted, or just built by a new partition. A mount that
// fails half way sets Sec_per_clus to 0, so that nothing is written with a mixed geometry.
inline bool volume_usable(const State& st) { return st.vol.Sec_per_clus != 0; }

// The Clus_count entry of Act_drive (0 when Act_drive is no drive number).
inline std::uint32_t clus_top(const State& st) {
  return st.sec.Act_drive < st.vol.Clus_count.size() ? st.vol.Clus_count[st.sec.Act_drive] : 0;
}

// A cluster number that lies on the volume: 2 up to its last cluster, and inside Fat_buf.
inline bool in_volume(const State& st, std::uint32_t c) { return c >= 2 && c <= clus_top(st) + 1 && c < kFatEntries; }

// The entry of cluster c in Fat_buf (0 outside it), and setting it through the FAT table, which
// notes the sector for the write-back.
std::uint16_t fat_entry(const State& st, std::uint32_t c);
void set_fat_entry(State& st, std::uint32_t c, std::uint16_t value);

// First sector of cluster number c.
inline std::uint32_t cluster_lba(const State& st, std::uint32_t c) {
  return st.vol.Data_start + (c - 2) * st.vol.Sec_per_clus;
}

// Copies entry i of Dir_buf into Dir_entry and sets Ent_first (sign-widened) and Ent_attr.
void examine_entry(State& st, std::size_t i);

// Read_n_sec / Write_n_sec of first..last. False, after Error_1, when the recorder reported the
// drive not ready (Sec_error, which stays set until the next mount) or the link failed; a write
// is also false, after Write_n_sec's own message, when it refused the range.
SectorResult read_checked(State& st, SectorTransfers& sectors, std::uint32_t first, std::uint32_t last);
SectorResult write_checked(State& st, SectorTransfers& sectors, std::uint32_t first, std::uint32_t last);

}  // namespace vem
