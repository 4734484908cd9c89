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

#include "fat/name_index.h"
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

  void Button25Click();
  const CopyReport& report() const { return report_; }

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
  std::optional<NameIndex> index_;  // the directory's names, for the press under way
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
