#pragma once
// ">" (Button24): the recorder files selected in ListBox1 copied into PC files. Each item is
// found again by its listed name, its chain followed in Fat_buf and read in runs of adjacent
// clusters, and its bytes written to Pc_dir + its PC name (or where the save dialog says); the
// name is added to the PC list.
//
// A PC file is written under a temporary name beside its destination ("NAME.XXXXXX.part",
// created new, never through a link) and renamed to its name only when it is complete and on
// the disk; an existing file or link of that name is replaced only when the answer says so, and
// then the link itself, never its target. A file the recorder could not give whole (a damaged or
// short chain, a transfer that failed) is kept as "NAME.incomplete"; one the PC could not take
// (a full disk) is removed. No file under the recording's own name is ever partial.
//
// Reads Drive_secs, the geometry, Fat_buf, Dir_buf, Pc_dir, Rec_sel_kib; leaves Item_name,
// Save_name (after the save dialog), the lookup state of the last item, and the PC list.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fat/name_index.h"
#include "exchange/copy_report.h"
#include "exchange/pc_names.h"
#include "model/env.h"
#include "model/outcome.h"

namespace vem {

class Lookup;
class PcList;
class SectorTransfers;

class CopyToPc {
 public:
  // A recorder file as the lookup found it, taken before anything else uses the lookup state.
  struct RecFile {
    std::string name;  // as listed, padding blanks removed (Windows-1250)
    bool first_byte_ok;
    bool directory;
    std::uint32_t cluster;
    std::uint32_t size;
    PcName pc;
  };

  CopyToPc(Env env, SectorTransfers& sectors, Lookup& lookup, PcList& pc_list);

  // Reads: Drive_secs, Sec_per_clus, ListBox1's selection, Dir_buf, Dir_count, Fat_buf, the
  // geometry, the Clus_count entry of Act_drive, Pc_dir, Rec_sel_kib, Abort_req (at each pause
  // between files). Leaves: report(); Abort_req = 0 at the start; Item_name, Label12 and what
  // Szukaj_Plik leaves, of the last item; Sec_buf (the clusters read last), Save_name (when the
  // save dialog chose), Out_file (closed behind each file), the new ListBox2 items, ProgressBar2,
  // Label1; Sec_error or Link_error after a failed read.
  void Button24Click();
  // ">" of these recorder list items (as listed) into the PC folder pc_dir ("" for the save
  // dialog), in the order given; each item's record goes into the press's outcome. Reads and
  // leaves what Button24Click does, the selection aside.
  void copy_entries(const std::vector<std::string>& items, const std::string& pc_dir);
  const CopyReport& report() const { return report_; }
  // The bytes of the press under way written to PC files so far: its progress.
  std::uint64_t bytes_written() const { return written_; }
  CopyReport& report() { return report_; }  // a later check of the same press adds to it

  // The entry Szukaj_Plik found last, as a RecFile.
  RecFile found_file() const;
  // Copies one recorder file into the PC folder pc_dir ("" for the save dialog) and records the
  // item in the report; false when a transfer failed and the copy must stop.
  bool copy_file(const RecFile& f, const std::string& pc_dir);

 private:
  class ChunkProgress;
  struct Destination {
    std::string path;  // where the file goes
    bool replace;      // an existing file or link of that name may be replaced
  };

  // ">" of these items; ProgressBar2 counts total_kib as 100 %, or the items' own kB when none.
  void copy(const std::vector<std::string>& items, const std::string& pc_dir, std::optional<std::uint32_t> total_kib);
  std::uint32_t kib_of(const std::vector<std::string>& items);
  bool copy_item(const std::string& item_text, const std::string& pc_dir);
  bool read_clusters(std::uint32_t first, std::uint32_t count);
  // The destination chosen and its temporary file opened as Out_file; nullopt when nothing was
  // opened, with the item's result and why.
  std::optional<Destination> open_destination(const PcName& pc, const std::string& pc_dir, ItemReport& item);
  // How the bytes went: all of the chain written, or why not.
  enum class Data { whole, short_chain, damaged, pc_failed, transfer_failed };
  Data write_file(const RecFile& f, std::uint32_t& remaining);
  struct Written {
    Data data;
    std::uint32_t bytes;  // of the file's own, written
    int err;              // errno of the failed PC write
  };
  void settle(const RecFile& f, const Destination& dest, const std::string& temp, Written w, ItemReport& item);
  bool put(std::uint32_t bytes, std::uint32_t& remaining);
  void keep_incomplete(const Destination& dest, const std::string& temp, ItemReport& item);
  // The items from `first` on.
  void not_attempted(const std::vector<std::string>& items, std::size_t first, const std::string& why);
  void record(ItemReport item);
  void show_progress(std::uint64_t kib_done);
  void note(const std::string& text);
  std::string transfer_failure() const;

  Env env_;
  SectorTransfers& sectors_;
  Lookup& lookup_;
  std::optional<NameIndex> index_;  // the directory's names, for the press under way
  PcList& pc_list_;
  CopyReport report_;
  std::uint64_t written_ = 0;  // bytes written in this press
  std::uint64_t kib_done_ = 0;
  std::uint32_t total_kib_ = 0;  // the press's size: ProgressBar2's 100 %
};

}  // namespace vem
