#include "fat/allocation.h"

#include <string>

#include "model/form_model.h"
#include "fat/volume.h"
#include "model/controls.h"

namespace vem {

Allocation::Allocation(Env env) : env_(env) {}

std::uint16_t Allocation::Szukaj_wolny_klauster(std::uint32_t start) const {
  const State& st = env_.st;
  if (start <= 1) return 0;
  const std::uint32_t top = clus_top(st);
  for (std::uint32_t c = start; c <= top; ++c)
    if (fat_entry(st, c) == 0) return static_cast<std::uint16_t>(c);
  return 0;
}

std::uint16_t Allocation::Szukaj_wolne_klaustry() const {
  const State& st = env_.st;
  const std::uint32_t top = clus_top(st);
  std::uint16_t free = 0;
  for (std::uint32_t c = 2; c < top; ++c)
    if (fat_entry(st, c) == 0) ++free;
  return free;
}

void Allocation::Show_free_kb() {
  const std::uint32_t kib = std::uint32_t{Szukaj_wolne_klaustry()} * env_.st.vol.Sec_per_clus / 2;
  env_.form.set_text(ctl::Label21, std::to_string(kib) + " kB");
}

}  // namespace vem
