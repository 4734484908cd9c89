#pragma once
// The PC file list: "Open Files" chooses files of one PC folder into ListBox2; a click counts the
// selected files and adds up their sizes. Each item shows the file's name in Windows-1250 and
// keeps the real file name (its bytes as the file system has them) as the item's data, so the
// file opened is always the one chosen.

#include <string>
#include <vector>

#include "base/pc_path.h"
#include "model/env.h"

namespace vem {

class HandlerTable;

class PcList {
 public:
  explicit PcList(Env env);
  void register_handlers(HandlerTable& table);

  // Reads: OpenDialog1's title. Leaves (unless the dialog was cancelled): Pc_dir (the folder,
  // as folder_of gives it), ListBox2 (the files of that folder, each with its real name as data),
  // Label20, Label13.
  void Button23Click();  // Open Files
  // Reads: ListBox2's selection, Pc_dir. Leaves: Pc_sel_count, Pc_sel_bytes, Item_name and Label13
  // (the last file selected), Label15; Label1 names a file that is gone.
  void ListBox2Click();  // recount the selection

  // What Open Files does with the paths the dialog returned (files of one folder).
  void choose(const std::vector<std::string>& paths);
  // Adds a PC file of Pc_dir to the list by its real name.
  // Leaves: the new ListBox2 item, Label13.
  void add(const std::string& real_name);
  // The real path of list item i.
  // Reads: Pc_dir, ListBox2's item data.
  std::string path_of(int index) const;

 private:
  Env env_;
};

}  // namespace vem
