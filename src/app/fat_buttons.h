#pragma once
// The FAT engine's buttons in the window: DEL and MD. Each reads the controls, calls the
// operation and writes the labels that follow it; what the operations show while they run (their
// message boxes, MD's new name) reaches the window through their progress interfaces, which the
// Session hands every caller of DEL and MD (the command line and the folder hear the same).

#include "fat/deletion.h"
#include "fat/make_dir.h"
#include "model/env.h"

namespace vem {

class Allocation;
class HandlerTable;

class FatButtons {
 public:
  FatButtons(Env env, Deletion& deletion, MakeDir& make_dir, Allocation& allocation);
  void register_handlers(HandlerTable& table);

  // Reads: ListBox1's selection. Leaves: what Deletion::delete_entries leaves; Label21 after a
  // deletion.
  void Button10Click();  // DEL
  // Reads: Edit12. Leaves: what MakeDir::make_dir leaves, and what its progress shows.
  void Button11Click();  // MD, and a double click on Edit12

  // What DEL and MD show while they run, in the window.
  DeletionProgress& deletion_progress() { return shown_; }
  MakeDirProgress& make_dir_progress() { return shown_; }

 private:
  class Shown : public DeletionProgress, public MakeDirProgress {
   public:
    Shown(Env env, Allocation& allocation) : env_(env), allocation_(allocation) {}
    void message(const Reason& why) override;
    void listed_again(const ItemReport& item) override;

   private:
    Env env_;
    Allocation& allocation_;
  };

  Env env_;
  Deletion& deletion_;
  MakeDir& make_dir_;
  Allocation& allocation_;
  Shown shown_;
};

}  // namespace vem
