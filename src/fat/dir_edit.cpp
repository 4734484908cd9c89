/*
 * Saves an entry's old bytes when a caller first asks for it, so the caller can edit Dir_buf in
 * place, write it, then commit or roll back. Commit and every rollback empty the saved list, so
 * units() has to be asked before them.
 */
#include "fat/dir_edit.h"

#include <algorithm>
#include <cstring>

#include "fat/writeback.h"

namespace vem {

std::uint32_t dir_write_unit(const State& st, std::uint32_t i) {
  const std::uint32_t sector = i / 16;
  // With 4 sectors per cluster, entry 70 is in sector 4: unit 4 in the root, unit 1 in a
  // subdirectory.
  return st.dir.In_subdir == 1 && st.vol.Sec_per_clus != 0 ? sector / st.vol.Sec_per_clus : sector;
}

std::uint8_t* DirEdit::entry(std::uint32_t i) {
  std::uint8_t* e = st_.Dir_buf.data() + std::size_t{i} * kEntry;
  const bool known = std::any_of(kept_.begin(), kept_.end(), [i](const auto& k) { return k.first == i; });
  // Asking again for an entry must not save it again, or undo() would restore a half-made change.
  if (!known) {
    kept_.emplace_back(i, std::array<std::uint8_t, kEntry>{});
    std::memcpy(kept_.back().second.data(), e, kEntry);
  }
  return e;
}

void DirEdit::undo() {
  for (const auto& [i, bytes] : kept_) std::memcpy(st_.Dir_buf.data() + std::size_t{i} * kEntry, bytes.data(), kEntry);
  kept_.clear();
}

void DirEdit::undo_except(const std::vector<std::uint32_t>& written) {
  for (const auto& [i, bytes] : kept_)
    if (std::find(written.begin(), written.end(), dir_write_unit(st_, i)) == written.end())
      std::memcpy(st_.Dir_buf.data() + std::size_t{i} * kEntry, bytes.data(), kEntry);
  kept_.clear();
}

void DirEdit::undo_unwritten() {
  // Judged before anything is put back: a sector holds the changes of several entries.
  std::vector<bool> written;
  for (const auto& k : kept_) written.push_back(dir_sector_on_drive(st_, k.first / 16));
  for (std::size_t j = 0; j < kept_.size(); ++j)
    if (!written[j])
      std::memcpy(st_.Dir_buf.data() + std::size_t{kept_[j].first} * kEntry, kept_[j].second.data(), kEntry);
  kept_.clear();
}

std::vector<std::uint32_t> DirEdit::units() const {
  std::vector<std::uint32_t> out, seen;
  for (const auto& k : kept_) {
    const std::uint32_t u = dir_write_unit(st_, k.first);
    if (std::find(seen.begin(), seen.end(), u) != seen.end()) continue;
    seen.push_back(u);
    // The entry number is returned, not the unit, since Zapis_Katalgu is called with an entry.
    out.push_back(k.first);
  }
  return out;
}

}  // namespace vem
