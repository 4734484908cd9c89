#pragma once
// Changes to entries of Dir_buf that can be taken back. A write-back that fails must not leave
// in memory what the volume does not hold: a later write of the same sector would carry it there
// (an entry owning clusters its FAT calls free). Each entry's bytes are kept before its first
// change; undo() puts them back, and so does the end of the edit unless commit() said that the
// volume holds the changes.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/state.h"
#include "records/dir_entries.h"

namespace vem {

// The part of the directory that Zapis_Katalgu writes for entry i: its sector in the root, its
// cluster in a subdirectory.
std::uint32_t dir_write_unit(const State& st, std::uint32_t i);

class DirEdit {
 public:
  explicit DirEdit(State& st) : st_(st) {}
  DirEdit(const DirEdit&) = delete;
  DirEdit& operator=(const DirEdit&) = delete;
  ~DirEdit() { undo(); }
  // Entry i of Dir_buf, to be changed.
  std::uint8_t* entry(std::uint32_t i);
  void undo();
  void commit() { kept_.clear(); }
  // Puts back the entries outside the write units whose writes went out.
  void undo_except(const std::vector<std::uint32_t>& written_units);
  void undo_except(std::uint32_t unit) { undo_except(std::vector<std::uint32_t>{unit}); }
  // Puts back the entries of the sectors the drive does not hold as Dir_buf does (a group's
  // write that stopped part-way); the rest are on the volume.
  void undo_unwritten();
  // One entry of each write unit that holds a change, in the order of the units' first changes.
  std::vector<std::uint32_t> units() const;

 private:
  State& st_;
  std::vector<std::pair<std::uint32_t, std::array<std::uint8_t, kEntry>>> kept_;
};

}  // namespace vem
