#pragma once
// The mount: the partition chosen by Drive_nr is read from the drive's partition table, its boot
// sector turned into the volume geometry, its first FAT loaded into Fat_buf, its root directory
// listed and its free space shown.

#include <cstdint>

#include "model/env.h"

namespace vem {

class Allocation;
class Directory;
class HandlerTable;
class SectorTransfers;

class Mount {
 public:
  Mount(Env env, SectorTransfers& sectors, Directory& directory, Allocation& allocation);
  void register_handlers(HandlerTable& table);

  void Odczyt_Partycji();
  void Button21Click();  // RD Part

 private:
  const char* refuse_boot_sector(std::uint32_t part_secs) const;
  void invalidate();
  void show_letter();
  void forget_selection();

  Env env_;
  SectorTransfers& sectors_;
  Directory& directory_;
  Allocation& allocation_;
};

}  // namespace vem
