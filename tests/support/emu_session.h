#pragma once
// A Session on the in-process emulator with image files in a fresh folder, a scripted Ui, the
// user's moves on the recorder list and on the partition buttons, and a tap on the driver that
// records every sector write request. The image files themselves are the judge of what reached
// the drives.

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "support/scripted_ui.h"
#include "app/session.h"
#include "emu/recorder.h"
#include "support/fat_image.h"

namespace vem::test {

// Sparse images the emulator makes when they are missing.
struct EmuDrives {
  std::uint32_t card_secs = 0, disk_secs = 0;  // 0: no such drive
  std::uint16_t heads = 16, spt = 63;          // both drives' translation geometry
  emu::Faults faults;
};

inline EmuDrives drives(std::uint32_t card_secs, std::uint32_t disk_secs) {
  EmuDrives d;
  d.card_secs = card_secs;
  d.disk_secs = disk_secs;
  return d;
}

// A sector write request: the drive, its first sector and its count.
struct SectorWrite {
  bool disk;
  std::uint32_t lba;
  std::uint32_t count;
};

class EmuSessionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Starts the session on these images (empty: no such drive).
  void start(const std::string& card, const std::string& disk = {}, emu::Faults faults = {});
  // Starts it on card_image and disk_image, made at these sizes when they are missing.
  void start(const EmuDrives& drives);
  // Presses the identification button of drive 0 (card) or 1..4 (HDD1..4); the mount follows.
  // The disk's buttons also choose the partition that is shown after a new partition.
  void ident(int drive);
  // Presses the partition button, gives the answers to its questions in turn, presses "-"
  // `minus` times in the size dialog and ends it with `result`.
  void make(std::uint16_t drive, int minus = 0, int result = 6, std::deque<bool> answers = {true, true});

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

  // Sector write requests sent since the start, or since the last forget_writes().
  const std::vector<SectorWrite>& writes() const;
  void forget_writes();
  // Sector requests (reads and writes) sent since the start: the count the emulator's faults use.
  std::uint32_t sector_requests() const;
  // Sectors as the image file holds them, read past the program.
  std::vector<std::uint8_t> image(bool disk, std::uint32_t lba, std::uint32_t count = 1) const;
  // Writes bytes into the image file past the program (an earlier volume's content).
  void put_image(bool disk, std::uint32_t lba, const std::vector<std::uint8_t>& bytes) const;

  ScriptedUi ui;
  std::unique_ptr<Session> session;
  std::string card_image, disk_image;  // the images of start(EmuDrives)

 private:
  class Tap;
  void start_with(const std::string& card, const std::string& disk, const EmuDrives& d);
  void click_item(const std::string& name, bool add);
  std::string dir_;
  Tap* tap_ = nullptr;
};

}  // namespace vem::test
