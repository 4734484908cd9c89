#pragma once
// Free clusters of the mounted volume, found in Fat_buf, and the free space they make. Showing
// it (Label21) is the business of the handlers that load or change the volume.

#include <cstdint>
#include <string>

#include "model/env.h"

namespace vem {

// The text Label21 shows for `kib` free kB.
std::string free_kb_text(std::uint32_t kib);

class Allocation {
 public:
  explicit Allocation(Env env);

  // First free cluster number from `start` up to the Clus_count entry of Act_drive; 0 when
  // there is none (and for a start of 1 or less).
  // Reads: Fat_buf, Act_drive, Clus_count. Leaves nothing.
  std::uint16_t Szukaj_wolny_klauster(std::uint32_t start) const;
  // Free clusters from 2 up to, not including, that Clus_count entry.
  // Reads: Fat_buf, Act_drive, Clus_count. Leaves nothing.
  std::uint16_t Szukaj_wolne_klaustry() const;
  // The free space in kB: the free clusters' sectors halved, the remainder dropped.
  // Reads: what Szukaj_wolne_klaustry reads, Sec_per_clus. Leaves nothing.
  std::uint32_t free_kib() const;

 private:
  Env env_;
};

}  // namespace vem
