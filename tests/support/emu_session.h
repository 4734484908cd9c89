#pragma once
// A Session on the in-process emulator with image files in a fresh folder, a scripted Ui, and
// the user's moves on the recorder list.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/scripted_ui.h"
#include "app/session.h"
#include "emu/recorder.h"
#include "support/fat_image.h"

namespace vem::test {

class EmuSessionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Starts the session on these images (empty: no such drive).
  void start(const std::string& card, const std::string& disk = {}, emu::Faults faults = {});
  // Presses the identification button of drive 0 (card) or 1..4 (HDD1..4); the mount follows.
  void ident(int drive);

  State& st() { return session->state(); }
  FormModel& form() { return session->form(); }
  std::vector<std::string> items() { return form().items("ListBox1"); }
  // The list item whose name part (text less its last six characters) is `name`; -1 if none.
  int find_item(const std::string& name);
  // A plain click on that item: focused and the only one selected.
  void click(const std::string& name) { click_item(name, false); }
  // A click that adds the item to the selection (Ctrl+click).
  void add_click(const std::string& name) { click_item(name, true); }
  // Two clicks on a directory item.
  void enter(const std::string& name) {
    click(name);
    click(name);
  }

  ScriptedUi ui;
  std::unique_ptr<Session> session;

 private:
  void click_item(const std::string& name, bool add);
  std::string dir_;
};

}  // namespace vem::test
