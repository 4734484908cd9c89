#pragma once
// "<" (Button25): the PC files selected in ListBox2 written into the directory the recorder list
// shows. Each gets a name (asking before an existing entry is replaced, or deriving a new one),
// its long-name entries and short entry, clusters taken one by one from Fat_buf, its data through
// the batched sector write, and the changed directory sectors and both FATs written back before
// the next file starts. At the end the recorder list is read again and the free space shown.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "model/env.h"
#include "exchange/copy_report.h"

namespace vem {

class Allocation;
class Deletion;
class Directory;
class HandlerTable;
class Lookup;
class NewNames;
class PcList;
class SectorTransfers;
class Writeback;
struct SlotRun;

class CopyToRecorder {
 public:
  CopyToRecorder(Env env, SectorTransfers& sectors, Directory& directory, Lookup& lookup, NewNames& new_names,
                 Deletion& deletion, Writeback& writeback, Allocation& allocation, PcList& pc_list);
  void register_handlers(HandlerTable& table);

  // Reads: Drive_secs, Vol_mounted, Sec_per_clus, Pc_sel_count, Pc_sel_bytes, ListBox2's selection,
  // Pc_dir, Dir_buf, Dir_count, In_subdir, Clus_list, Fat_buf, the geometry, Abort_req (at each
  // pause between files). Leaves: report(); Abort_req and Fs_error = 0 at the start, Fs_error = 1
  // when the volume or a directory ran out of room; Item_name and Label13 of the last item; In_file
  // closed; for each file copied its entries in Dir_buf, its chain in Fat_buf, the directory
  // sectors and both FATs written; Dos_time, Dos_date, Exist_idx and the new name's state of the
  // last file; the batch of Write_n_sec_B (emptied for a file given up); Sec_buf; ProgressBar2,
  // Label1. Unless a transfer failed (Sec_error or Link_error): the directory read again and
  // Label21.
  void Button25Click();
  const CopyReport& report() const { return report_; }
  CopyReport& report() { return report_; }  // a later check of the same press adds to it

 private:
  enum class Go { on, end_after_item, stop };
  enum class DataEnd { done, pc_read_failed, volume_full, write_failed };

  Go copy_item(int index);
  // The name the new entry gets, after the overwrite questions; nullopt when the item is left
  // out (go tells whether the copy stops).
  std::optional<std::string> settle_name(const std::string& item, const std::string& name, Go& go);
  DataEnd write_data(std::uint32_t first_cluster, std::uint32_t size);
  bool write_piece(std::uint32_t cluster, std::uint32_t sectors, bool final);
  bool write_back(const SlotRun& run, const std::string& alias);
  void release(std::uint32_t first_cluster);
  void show_progress(std::uint64_t done);
  void note(const std::string& text);

  Env env_;
  SectorTransfers& sectors_;
  Directory& directory_;
  Lookup& lookup_;
  NewNames& new_names_;
  Deletion& deletion_;
  Writeback& writeback_;
  Allocation& allocation_;
  PcList& pc_list_;
  CopyReport report_;
  std::array<std::uint8_t, 32> entry_{};  // the short entry being built
  std::uint64_t written_ = 0;             // data bytes of this press
  std::uint64_t finished_ = 0;            // sizes of the files finished
};

}  // namespace vem
