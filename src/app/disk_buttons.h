#pragma once
// The window's side of the drive operations: the identification buttons, RD Part, Quick Format,
// the five partition buttons and their questions and size dialog, and what the operations show
// while they run (the status label, the drive's and the volume's fields, their message boxes).

#include <cstdint>
#include <functional>
#include <string_view>

#include "disk/disk_progress.h"
#include "disk/new_partition.h"
#include "model/env.h"

namespace vem {

class HandlerTable;
class Ident;
class Mount;
class QuickFormat;
class SizeDialog;

class DiskButtons : public DiskProgress {
 public:
  DiskButtons(Env env, Ident& ident, Mount& mount, NewPartition& partition, QuickFormat& format,
              SizeDialog& size_dialog);
  void register_handlers(HandlerTable& table);
  // What the identification buttons run after identifying: the mount, unless told otherwise.
  void set_after_ident(std::function<void()> then) { after_ident_ = std::move(then); }

  // Ident PCC, then the mount unless the link failed (identification clears Link_error: it runs).
  void Button18Click();
  // Ident HDD1..HDD4 (Button27..30): Drive_nr = drive, IdentHDD, then the mount.
  void identify_hdd_button(int drive);
  void Button21Click();  // RD Part
  // Quick Format: asks kFormatQuestion where there is a volume to format.
  void Button26Click();
  // Button31..Button35: identifies the drive, asks partition_question, shows the size dialog,
  // asks size_question, then NewPartition::make. Leaves Part_secs and Part_secs_max (the size
  // dialog's).
  void partition_button(std::uint16_t drive);

  void step(std::string_view text) override;
  void show() override;
  void message(const Reason& why) override;
  void shown(DiskText what, std::string_view text) override;
  void volume_forgotten() override;
  void selection_forgotten() override;

 private:
  SizeChoice ask_size(std::uint32_t largest);

  Env env_;
  Ident& ident_;
  Mount& mount_;
  NewPartition& partition_;
  QuickFormat& format_;
  SizeDialog& size_dialog_;
  std::function<void()> after_ident_;
};

}  // namespace vem
