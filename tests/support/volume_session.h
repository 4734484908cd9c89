#pragma once
// A Session on the in-process emulator whose card is a FAT16 image, with a scripted Ui, and the
// user actions of both lists: clicks that enter recorder directories, selections, Open Files.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/scripted_ui.h"
#include "app/session.h"
#include "emu/recorder.h"
#include "backends/emu_driver.h"

namespace vem::test {

class VolumeSession {
 public:
  explicit VolumeSession(const std::string& card_image, emu::Faults faults = {});
  // On another driver (a tty to vememu); recorder() is then not there.
  explicit VolumeSession(std::unique_ptr<Driver> driver);

  // Ident PCC, which mounts the card's first partition; true when a volume is mounted.
  bool mount();

  Session& s() { return *session_; }
  State& st() { return session_->state(); }
  FormModel& form() { return session_->form(); }
  emu::Recorder& recorder() { return *emu_->recorder(); }

  // The index of the recorder list item whose name (padding blanks removed, in UTF-8) is
  // `name`; -1 when none.
  int rec_item(const std::string& name);
  // Two clicks on a directory item; true when the list changed to that directory.
  bool enter(const std::string& dir);
  // Selects exactly the named recorder items and clicks the last one, as a person does.
  void select_rec(const std::vector<std::string>& names);
  // Selects every file item of the recorder list and clicks the last, as a person does.
  void select_all_files();
  // ">" and "<".
  void copy_to_pc() { session_->dispatch("Button24Click"); }
  void copy_to_rec() { session_->dispatch("Button25Click"); }

  // Open Files with these paths.
  void open_pc_files(const std::vector<std::string>& paths);
  // Selects the PC list items of these names (UTF-8; all when empty) and clicks.
  void select_pc(const std::vector<std::string>& names = {});
  std::vector<std::string> pc_items();  // UTF-8

  ScriptedUi ui;

 private:
  EmuDriver* emu_ = nullptr;
  std::unique_ptr<Session> session_;
};

}  // namespace vem::test
