#include "fat/allocation.h"

#include <string>

#include "model/form_model.h"
#include "fat/fat_table.h"
#include "model/state.h"
#include "model/controls.h"

namespace vem {

Allocation::Allocation(Env env) : env_(env) {}

std::uint16_t Allocation::Szukaj_wolny_klauster(std::uint32_t start) const {
  return fat_table(env_.st).first_free(start);
}

std::uint16_t Allocation::Szukaj_wolne_klaustry() const { return fat_table(env_.st).free_count(); }

void Allocation::Show_free_kb() {
  const std::uint32_t kib = std::uint32_t{Szukaj_wolne_klaustry()} * env_.st.vol.Sec_per_clus / 2;
  env_.form.set_text(ctl::Label21, std::to_string(kib) + " kB");
}

}  // namespace vem
