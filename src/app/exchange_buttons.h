#pragma once
// The window's ">" (Button24) and "<" (Button25): the adapters that read the two lists'
// selections and the figures of their last clicks, hand them to the tree copy, and show the free
// space after "<". The copies themselves take items and paths, and never read the lists' choice.

#include "model/env.h"

namespace vem {

class Allocation;
class HandlerTable;
class PcList;
class TreeCopy;

class ExchangeButtons {
 public:
  ExchangeButtons(Env env, TreeCopy& tree, PcList& pc_list, Allocation& allocation);
  void register_handlers(HandlerTable& table);

  // ">": the items selected in ListBox1 into Pc_dir; directories as trees.
  // Reads: ListBox1 and its selection, Pc_dir.
  void Button24Click();
  // "<": the PC files selected in ListBox2 at the last click into the directory shown, ProgressBar2
  // counting Pc_sel_bytes as 100 %; Label21 the free space after, unless a transfer failed.
  // Reads: Pc_sel_count, Pc_sel_bytes, ListBox2 and its selection, Pc_dir (through the PC list).
  void Button25Click();

 private:
  Env env_;
  TreeCopy& tree_;
  PcList& pc_list_;
  Allocation& allocation_;
};

}  // namespace vem
