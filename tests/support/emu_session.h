#pragma once
// A Session on the in-process recorder emulator with a card and a disk on sparse image files, a
// scripted Ui, and a tap on the driver that records every sector write request. The image files
// themselves are the judge of what reached the drives.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/scripted_ui.h"
#include "app/session.h"
#include "emu/recorder.h"

namespace vem::test {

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

// A sector write request: its first sector and its count.
struct SectorWrite {
  bool disk;
  std::uint32_t lba;
  std::uint32_t count;
};

class EmuSessionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes the images (kept across further starts in the same test) and builds the session.
  void start(const EmuDrives& drives);
  // Sector write requests sent since the start, or since the last forget_writes().
  const std::vector<SectorWrite>& writes() const;
  void forget_writes();
  // Sector requests (reads and writes) sent since the start: the count the emulator's faults use.
  std::uint32_t sector_requests() const;
  // Sectors as the image file holds them, read past the program.
  std::vector<std::uint8_t> image(bool disk, std::uint32_t lba, std::uint32_t count = 1) const;

  // Identifies the drive with its button (which mounts), as a person does first; the disk's
  // buttons also choose the partition that is shown afterwards.
  void ident(std::uint16_t drive);
  // Presses the partition button, gives the answers to its questions in turn, presses "-"
  // `minus` times in the size dialog and ends it with `result`.
  void make(std::uint16_t drive, int minus = 0, int result = 6, std::deque<bool> answers = {true, true});
  // Writes sectors into the image file past the program (an earlier volume's content).
  void put_image(bool disk, std::uint32_t lba, const std::vector<std::uint8_t>& bytes) const;

  State& st() { return session->state(); }
  FormModel& form() { return session->form(); }

  std::string dir, card_image, disk_image;
  ScriptedUi ui;
  std::unique_ptr<Session> session;

 private:
  class Tap;
  Tap* tap_ = nullptr;
};

}  // namespace vem::test
