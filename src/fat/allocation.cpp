/*
 * Answers each question from a table view made anew from the state, so changes to the FAT in
 * memory count at once.
 */
#include "fat/allocation.h"

#include "fat/fat_table.h"
#include "model/state.h"

namespace vem {

std::string free_kb_text(std::uint32_t kib) { return std::to_string(kib) + " kB"; }

Allocation::Allocation(Env env) : env_(env) {}

std::uint16_t Allocation::Szukaj_wolny_klauster(std::uint32_t start) const {
  return fat_table(env_.st).first_free(start);
}

std::uint16_t Allocation::Szukaj_wolne_klaustry() const { return fat_table(env_.st).free_count(); }

std::uint32_t Allocation::free_kib() const {
  // Multiplied before halving: 5 free clusters of 1 sector give 2 kB, not 0.
  return std::uint32_t{Szukaj_wolne_klaustry()} * env_.st.vol.Sec_per_clus / 2;
}

}  // namespace vem
