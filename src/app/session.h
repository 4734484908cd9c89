#pragma once
// The Session: one running program. It owns the shared state, the Form model, the driver and one
// object per subsystem; each subsystem gets in its constructor the pieces it builds on, so the
// dependency graph reads off the member list. Handlers are run by name through one table.

#include <functional>
#include <memory>
#include <string_view>

#include "app/disk_buttons.h"
#include "app/exchange_buttons.h"
#include "app/link_buttons.h"
#include "app/media_buttons.h"
#include "app/shell.h"
#include "base/clock.h"
#include "disk/chs.h"
#include "disk/ident.h"
#include "disk/mount.h"
#include "disk/new_partition.h"
#include "disk/quick_format.h"
#include "disk/size_dialog.h"
#include "exchange/copy_to_pc.h"
#include "exchange/copy_to_rec.h"
#include "exchange/pc_list.h"
#include "exchange/tree_copy.h"
#include "fat/allocation.h"
#include "fat/deletion.h"
#include "fat/directory.h"
#include "fat/lookup.h"
#include "fat/make_dir.h"
#include "fat/names.h"
#include "fat/navigation.h"
#include "fat/new_names.h"
#include "fat/rename.h"
#include "fat/writeback.h"
#include "link/buffer_transfers.h"
#include "link/driver.h"
#include "link/link.h"
#include "link/sector_transfers.h"
#include "media/raw_files.h"
#include "media/wav_files.h"
#include "model/env.h"
#include "model/form_model.h"
#include "model/handlers.h"
#include "model/outcome.h"
#include "model/state.h"

namespace vem {

class Session {
 public:
  // Builds everything and runs the start-up steps (which open the device).
  Session(Ui& ui, std::unique_ptr<Driver> driver);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Back to the start, as if built afresh on the same driver: the state's and the Form model's
  // start values are restored in place (nothing of their size is allocated again), the outcome
  // and what each subsystem kept from the presses go, and the start-up steps run again (they open
  // the device). Every object stays where it is, so what a front end holds of the Session (its
  // subsystems, the link's interrupt flag, the clocks and copy options it set) holds on. Not from
  // inside a handler.
  void reset();

  // Runs the handler of that name; false when no handler of that name is built. A press from
  // outside starts a new outcome record; the handlers that run inside it (ABORT, Timer1 while
  // messages are processed) add to the same one.
  bool dispatch(std::string_view handler);
  // Runs an operation called as a function (MakeDir::make_dir, CopyToRecorder::put_files, ...) as
  // a press: from outside it starts a new outcome record under the name `what`.
  void run(std::string_view what, const std::function<void()>& operation);
  // What the last press from outside did.
  const Outcome& outcome() const { return outcome_; }
  // An operation called as a function from outside (not a press) starts a record of its own.
  void begin_outcome(std::string_view what) {
    outcome_ = Outcome{};
    outcome_.handler = what;
  }
  bool has_handler(std::string_view handler) const { return handlers_.has(handler); }

  State& state() { return *state_; }
  // What the subsystems were built with, for a piece of an operation built outside (the folder's
  // entries for files it wrote itself).
  Env env() { return env_; }
  FormModel& form() { return *form_; }
  Ui& ui() { return ui_; }
  Driver& driver() { return *driver_; }
  Link& link() { return link_; }
  Shell& shell() { return shell_; }
  BufferTransfers& buffers() { return buffers_; }
  SectorTransfers& sectors() { return sectors_; }
  Ident& ident() { return ident_; }
  Chs& chs() { return chs_; }
  Names& names() { return names_; }
  Directory& directory() { return directory_; }
  Lookup& lookup() { return lookup_; }
  Allocation& allocation() { return allocation_; }
  Writeback& writeback() { return writeback_; }
  Navigation& navigation() { return navigation_; }
  Mount& mount() { return mount_; }
  NewNames& new_names() { return new_names_; }
  Deletion& deletion() { return deletion_; }
  MakeDir& make_dir() { return make_dir_; }
  Rename& rename() { return rename_; }
  QuickFormat& quick_format() { return quick_format_; }
  NewPartition& new_partition() { return new_partition_; }
  DiskButtons& disk_buttons() { return disk_buttons_; }
  // The local clock that stamps label entries and serial numbers (tests fix it).
  void set_clock(Clock clock) { clock_ = std::move(clock); }
  PcList& pc_list() { return pc_list_; }
  CopyToPc& copy_to_pc() { return copy_to_pc_; }
  WavFiles& wav_files() { return wav_files_; }
  RawFiles& raw_files() { return raw_files_; }
  CopyToRecorder& copy_to_rec() { return copy_to_rec_; }
  TreeCopy& tree_copy() { return tree_copy_; }

 private:
  void start_up();  // the shell's steps, with a new volume's boot sector

  std::unique_ptr<State> state_;
  std::unique_ptr<FormModel> form_;
  Ui& ui_;
  std::unique_ptr<Driver> driver_;
  Outcome outcome_;
  Env env_;
  int dispatch_depth_ = 0;
  HandlerTable handlers_;
  Clock clock_ = local_now;
  SizeDialog size_dialog_;  // lives as long as the program, shown by each new partition

  Link link_;
  Shell shell_;
  BufferTransfers buffers_;
  SectorTransfers sectors_;
  Ident ident_;
  RawFiles raw_files_;
  Chs chs_;
  Names names_;
  Directory directory_;
  Lookup lookup_;
  Allocation allocation_;
  Writeback writeback_;
  Navigation navigation_;
  Mount mount_;
  NewNames new_names_;
  Deletion deletion_;
  MakeDir make_dir_;
  Rename rename_;
  QuickFormat quick_format_;
  NewPartition new_partition_;
  DiskButtons disk_buttons_;  // the window's side of the drive operations
  PcList pc_list_;
  CopyToPc copy_to_pc_;
  CopyToRecorder copy_to_rec_;
  TreeCopy tree_copy_;  // ">" and "<" of whole trees, and the read-back of copies
  ExchangeButtons exchange_buttons_;
  WavFiles wav_files_;
  LinkButtons link_buttons_;  // the window's side of the link and its transfers
  MediaButtons media_buttons_;  // and of the media files
};

}  // namespace vem
