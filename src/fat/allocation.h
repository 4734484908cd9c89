#pragma once
// Free clusters of the mounted volume, found in Fat_buf, and the free space shown in Label21.

#include <cstdint>

#include "model/env.h"

namespace vem {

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
  // Label21: the free space in kB.
  // Reads: what Szukaj_wolne_klaustry reads, Sec_per_clus. Leaves: Label21.
  void Show_free_kb();

 private:
  Env env_;
};

}  // namespace vem
