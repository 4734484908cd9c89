/*
 * Plays a user's actions on a Session: each one first sets the form's list state or queues a
 * scripted answer, then dispatches the control's event by name. Results are read back from the
 * form and the session's State. List items go through to_utf8 before they are compared or
 * returned, so callers work in UTF-8 throughout.
 */
#include "support/volume_session.h"

#include "base/cp1250.h"
#include "fat/directory.h"
#include "fat/names.h"

namespace vem::test {
namespace {

std::string shown_name(const std::string& item) {
  std::string name = list_item_name(item);
  Pomin_biale_znaki(name);
  return to_utf8(name);
}

}  // namespace

VolumeSession::VolumeSession(const std::string& card_image, emu::Faults faults) {
  EmuConfig cfg;
  cfg.recorder.card.image = card_image;
  cfg.recorder.faults = faults;
  auto driver = std::make_unique<EmuDriver>(cfg);
  // Taken before the move below, which leaves driver null.
  emu_ = driver.get();
  session_ = std::make_unique<Session>(ui, std::move(driver));
}

VolumeSession::VolumeSession(std::unique_ptr<Driver> driver)
    : session_(std::make_unique<Session>(ui, std::move(driver))) {}

bool VolumeSession::mount() {
  session_->dispatch("Button18Click");
  return st().vol.Vol_mounted == 1;
}

int VolumeSession::rec_item(const std::string& name) {
  const std::vector<std::string> items = form().items("ListBox1");
  for (std::size_t i = 0; i < items.size(); ++i)
    if (shown_name(items[i]) == name) return static_cast<int>(i);
  return -1;
}

bool VolumeSession::enter(const std::string& dir) {
  const int i = rec_item(dir);
  if (i < 0) return false;
  const std::vector<std::string> before = form().items("ListBox1");
  // Stops as soon as the listing differs, since a further click at i would land on an item of the
  // new list. A directory that lists exactly like its parent counts as not entered.
  for (int click = 0; click < 2 && form().items("ListBox1") == before; ++click) {
    form().set_item_index("ListBox1", i);
    session_->dispatch("ListBox1Click");
  }
  return form().items("ListBox1") != before;
}

void VolumeSession::select_rec(const std::vector<std::string>& names) {
  const int n = form().item_count("ListBox1");
  for (int i = 0; i < n; ++i) form().set_selected("ListBox1", i, false);
  // Follows the order of names, not of the list: with A at 0 and B at 1, {"B", "A"} ends on 0.
  // With no names it stays -1, and the click is still dispatched.
  int last = -1;
  for (const std::string& name : names) {
    last = rec_item(name);
    EXPECT_GE(last, 0) << name << " is not listed";
    if (last >= 0) form().set_selected("ListBox1", last, true);
  }
  form().set_item_index("ListBox1", last);
  session_->dispatch("ListBox1Click");
}

void VolumeSession::select_all_files() {
  int last = -1;
  for (int i = 0; i < form().item_count("ListBox1"); ++i) {
    // A trailing '>' marks a directory; back() needs a non-empty item.
    const bool file = form().item("ListBox1", i).back() != '>';
    form().set_selected("ListBox1", i, file);
    if (file) last = i;
  }
  form().set_item_index("ListBox1", last);
  session_->dispatch("ListBox1Click");
}

void VolumeSession::open_pc_files(const std::vector<std::string>& paths) {
  // Queued before the click, because an unscripted dialog counts as cancelled.
  ui.open_answers.push_back(paths);
  session_->dispatch("Button23Click");
}

void VolumeSession::select_pc(const std::vector<std::string>& names) {
  const std::vector<std::string> items = pc_items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Names that match no item are passed over silently, unlike in select_rec.
    bool on = names.empty();
    for (const std::string& n : names) on = on || n == items[i];
    form().set_selected("ListBox2", static_cast<int>(i), on);
  }
  session_->dispatch("ListBox2Click");
}

std::vector<std::string> VolumeSession::pc_items() {
  std::vector<std::string> out;
  for (const std::string& item : form().items("ListBox2")) out.push_back(to_utf8(item));
  return out;
}

}  // namespace vem::test
