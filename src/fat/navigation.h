#pragma once
// The recorder list as the way around the volume: two clicks on a directory item enter it (or go
// up through ".."), a click on file items recounts the selection and its size.

#include <string>

#include "model/env.h"

namespace vem {

class Directory;
class HandlerTable;
class Lookup;
class SectorTransfers;

class Navigation {
 public:
  Navigation(Env env, SectorTransfers& sectors, Directory& directory, Lookup& lookup);
  void register_handlers(HandlerTable& table);

  void ListBox1Click();

 private:
  void enter_directory(const std::string& name);
  void count_selection();
  bool read_first_cluster();

  Env env_;
  SectorTransfers& sectors_;
  Directory& directory_;
  Lookup& lookup_;
};

}  // namespace vem
