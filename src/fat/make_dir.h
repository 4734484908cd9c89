#pragma once
// MD: a subdirectory of the current directory, named by Edit12's text, with a long name when the
// text is not its own upper-case 8.3 alias, one cluster holding "." and "..", and the PC's time.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "model/env.h"

namespace vem {

class Allocation;
class Directory;
class HandlerTable;
class Lookup;
class NewNames;
class SectorTransfers;
class Writeback;

class MakeDir {
 public:
  MakeDir(Env env, SectorTransfers& sectors, Directory& directory, Lookup& lookup, NewNames& new_names,
          Writeback& writeback, Allocation& allocation);
  void register_handlers(HandlerTable& table);

  // Reads: Edit12, Drive_secs, Vol_mounted, Sec_per_clus, Dir_buf, Dir_count, In_subdir, Clus_list,
  // Fat_buf, Fs_error. Leaves: Item_name, Exist_idx, the new name's state (NewNames::prepare),
  // Dos_time, Dos_date, Ent_cluster (the new cluster, 0 when none is free); Fs_error = 1 when the
  // directory has no run of free slots; then the new entries in Dir_buf, the cluster taken in
  // Fat_buf, "." and ".." in Sec_buf, each written; the directory read again, Label21, Txt_buf[0] =
  // 0 (not after a failed write of the new cluster).
  void Button11Click();  // MD, and a double click on Edit12

  // The local time new entries get (tests set a fixed one).
  void set_clock(std::function<std::tm()> clock) { clock_ = std::move(clock); }

 private:
  bool make(const std::string& name);
  void build_cluster(const std::uint8_t* entry, std::uint16_t cluster);

  Env env_;
  SectorTransfers& sectors_;
  Directory& directory_;
  Lookup& lookup_;
  NewNames& new_names_;
  Writeback& writeback_;
  Allocation& allocation_;
  std::function<std::tm()> clock_;
};

}  // namespace vem
