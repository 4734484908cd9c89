#pragma once
// ">" (Button24): the recorder files selected in ListBox1 copied into PC files. Each item is
// found again by its listed name, its chain followed in Fat_buf and read in runs of adjacent
// clusters, and its bytes written to Pc_dir + its PC name (or where the save dialog says); the
// name is added to the PC list.

#include <cstdint>
#include <optional>
#include <string>

#include "fat/name_index.h"
#include "model/env.h"
#include "exchange/copy_report.h"
#include "exchange/pc_names.h"

namespace vem {

class HandlerTable;
class Lookup;
class PcList;
class SectorTransfers;

class CopyToPc {
 public:
  CopyToPc(Env env, SectorTransfers& sectors, Lookup& lookup, PcList& pc_list);
  void register_handlers(HandlerTable& table);

  void Button24Click();
  const CopyReport& report() const { return report_; }

 private:
  enum class Go { on, stop };
  struct Entry {  // the found entry, taken before anything else uses the lookup state
    bool first_byte_ok;
    bool directory;
    std::uint32_t cluster;
    std::uint32_t size;
    PcName pc;
  };

  Go copy_item(int index);
  bool read_clusters(std::uint32_t first, std::uint32_t count);
  // The destination chosen and opened as Out_file; nullopt when nothing was opened (declined
  // tells whether an answer left the item out).
  std::optional<std::string> open_destination(const PcName& pc, bool& declined);
  Go write_file(const Entry& e, std::uint32_t& remaining, bool& damaged, bool& write_ok);
  void put(std::uint32_t bytes, std::uint32_t& remaining, bool& write_ok);
  void show_progress(std::uint64_t kib_done);
  void note(const std::string& text);

  Env env_;
  SectorTransfers& sectors_;
  Lookup& lookup_;
  std::optional<NameIndex> index_;  // the directory's names, for the press under way
  PcList& pc_list_;
  CopyReport report_;
  std::uint64_t written_ = 0;  // bytes written in this press
  std::uint64_t kib_done_ = 0;
};

}  // namespace vem
