#pragma once
// The recorder list as the way around the volume: two clicks on a directory item enter it (or go
// up through ".."), a click on file items recounts the selection and its size.

#include <string>

#include "fat/dir_search.h"

#include "model/env.h"
#include "model/reason.h"

namespace vem {

class Directory;
class HandlerTable;
class Lookup;
class SectorTransfers;

class Navigation {
 public:
  Navigation(Env env, SectorTransfers& sectors, Directory& directory, Lookup& lookup);
  void register_handlers(HandlerTable& table);

  // Reads: ListBox1 (the focused item, the selection), Dir_buf, Dir_count, Dir_click, Cur_dir,
  // Cur_path. Leaves: Item_name, what the last Szukaj_Plik leaves (Dir_entry, Ent_first,
  // Ent_attr), Dir_click, Rec_sel_count, Rec_sel_kib, Label11, Label12, Label14. Entering a
  // directory also leaves what its read leaves (Dir_buf, Dir_count, Clus_list, ListBox1),
  // In_subdir, Cur_dir, Cur_path, Edit12, Label3. A file item leaves its first
  // cluster in Sec_buf (First_sec/Last_sec, or after a failed read Sec_error/Link_error);
  // Txt_buf[0] = 0 unless that read failed.
  void ListBox1Click();
  // Enters the directory listed as `name` ("..      .   " goes up) as a second click on its item
  // does, without the list: what that click leaves but Label11, Label12, Label14 and the
  // selection. False when the name lists no directory or its read failed.
  bool enter(const std::string& name);
  // Enters the directory of this entry (its slot and bytes as its listing met them), listed as
  // `name`, as enter does: the entry itself, not the first whose name compares equal; it may lie
  // past what Dir_buf holds of a long directory. False when it is no directory or its read failed.
  bool enter_entry(const DirItem& item, const std::string& name);
  // Why the last enter or enter_entry returned false.
  const Reason& failure() const { return failure_; }
  // What the presses left, back to its start (Session::reset).
  void reset() { failure_ = {}; }

 private:
  bool enter_directory(const std::string& name, std::uint16_t cluster);
  // Counts the selection into Rec_sel_count and Rec_sel_kib; the hit of its last item's lookup.
  NameHit count_selection();
  bool read_first_cluster(const NameHit& hit);

  Env env_;
  SectorTransfers& sectors_;
  Directory& directory_;
  Lookup& lookup_;
  Reason failure_;
};

}  // namespace vem
