/*
 * Turns presses of the drive buttons into calls on the identification, mount, partition and format
 * operations, and writes what those operations report into the form. Control goes both ways: a
 * handler calls an operation, which reports back through the DiskProgress overrides and, for a new
 * partition, asks for its size through ask_size. Handlers and operations share env_.st, where
 * Link_error decides whether the mount follows identification.
 */
#include "app/disk_buttons.h"

#include "disk/boot_sector.h"
#include "disk/ident.h"
#include "disk/mount.h"
#include "disk/quick_format.h"
#include "disk/size_dialog.h"
#include "model/controls.h"
#include "model/form_model.h"
#include "model/handlers.h"
#include "model/state.h"
#include "model/ui.h"

namespace vem {

DiskButtons::DiskButtons(Env env, Ident& ident, Mount& mount, NewPartition& partition, QuickFormat& format,
                         SizeDialog& size_dialog)
    : env_(env),
      ident_(ident),
      mount_(mount),
      partition_(partition),
      format_(format),
      size_dialog_(size_dialog),
      after_ident_([this] { mount_.Odczyt_Partycji(); }) {}

void DiskButtons::register_handlers(HandlerTable& table) {
  table.add(ctl::Button18Click, [this] { Button18Click(); });
  // Drives 1..4 sit at indexes 0..3 of this table, so d = 1 registers kIdentHddClick[0]; the
  // partition table below is indexed by the drive itself, 0 included.
  for (int d = 1; d <= 4; ++d)
    table.add(ctl::kIdentHddClick[d - 1], [this, d] { identify_hdd_button(d); });
  table.add(ctl::Button21Click, [this] { Button21Click(); });
  table.add(ctl::Button26Click, [this] { Button26Click(); });
  for (std::uint16_t d = 0; d <= 4; ++d)
    table.add(ctl::kPartitionClick[d], [this, d] { partition_button(d); });
}

void DiskButtons::Button18Click() {
  ident_.IdentPCC();
  // An empty after_ident_ is allowed: the press then ends with the identification.
  if (env_.st.link.Link_error == 0 && after_ident_) after_ident_();
}

void DiskButtons::identify_hdd_button(int drive) {
  env_.st.sec.Drive_nr = static_cast<std::uint16_t>(drive);
  ident_.IdentHDD();
  if (env_.st.link.Link_error == 0 && after_ident_) after_ident_();
}

void DiskButtons::Button21Click() { mount_.Odczyt_Partycji(); }

void DiskButtons::Button26Click() {
  // Without a ready volume the && skips the question, and format_mounted is still called, with
  // false.
  format_.format_mounted(format_.volume_ready() && env_.ui.ask_yes_no(kFormatQuestion, kFormatTitle));
}

void DiskButtons::partition_button(std::uint16_t drive) {
  PartitionChoice choice;
  const bool identified = drive == 0 ? ident_.IdentPCC() : ident_.IdentHDD();
  choice.confirmed = identified && env_.ui.ask_yes_no(partition_question(drive), kPartitionTitle);
  choice.size = [this](std::uint32_t largest) { return ask_size(largest); };
  partition_.make(drive, choice);
}

// The size dialog, shown with the largest size; then, unless STOP, the question at the size it gave.
SizeChoice DiskButtons::ask_size(std::uint32_t largest) {
  DriveState& dr = env_.st.drive;
  dr.Part_secs = dr.Part_secs_max = largest;
  // Braces evaluate left to right, so Part_secs is read after the dialog returns and holds what
  // was left there; confirmed stays false if the dialog gave kStop.
  SizeChoice size{env_.ui.show_size_dialog(size_dialog_), dr.Part_secs, false};
  if (size.result != SizeDialog::kStop)
    size.confirmed = env_.ui.ask_yes_no(size_question(fat16_fit(size.sectors)), kPartitionTitle);
  return size;
}

void DiskButtons::step(std::string_view text) { env_.form.set_text(ctl::Label1, text); }

void DiskButtons::show() { env_.ui.repaint(); }

void DiskButtons::message(const Reason& why) { env_.ui.message(why.text()); }

void DiskButtons::shown(DiskText what, std::string_view text) {
  static constexpr std::string_view kControls[] = {
      ctl::Edit5, ctl::Edit6, ctl::Label9, ctl::Label10, ctl::Edit7,  ctl::Edit8,
      ctl::Edit9, ctl::Edit10, ctl::Edit11, ctl::Edit13, ctl::Label21,
  };
  // The value of what is the index into kControls, so the table must keep the order of DiskText:
  // value 2 writes Label9.
  env_.form.set_text(kControls[static_cast<int>(what)], text);
}

void DiskButtons::volume_forgotten() { env_.form.clear_items(ctl::ListBox1); }

void DiskButtons::selection_forgotten() {
  env_.form.set_text(ctl::Label12, "");
  env_.form.set_text(ctl::Label14, "0/ 0 kB");
}

}  // namespace vem
