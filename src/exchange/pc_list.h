#pragma once
// The PC file list: "Open Files" chooses files of one PC folder into ListBox2; a click counts the
// selected files and adds up their sizes. Each item shows the file's name in Windows-1250 and
// keeps the real file name (its bytes as the file system has them) as the item's data, so the
// file opened is always the one chosen.

#include <string>
#include <vector>

#include "model/env.h"

namespace vem {

class HandlerTable;

class PcList {
 public:
  explicit PcList(Env env);
  void register_handlers(HandlerTable& table);

  void Button23Click();  // Open Files
  void ListBox2Click();  // recount the selection

  // What Open Files does with the paths the dialog returned (files of one folder).
  void choose(const std::vector<std::string>& paths);
  // Adds a PC file of Pc_dir to the list by its real name.
  void add(const std::string& real_name);
  // The real path of list item i.
  std::string path_of(int index) const;

 private:
  Env env_;
};

// The part of a path up to and including its last "/" (empty when there is none before the name).
std::string folder_of(const std::string& path);
std::string name_of(const std::string& path);

}  // namespace vem
