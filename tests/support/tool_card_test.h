#pragma once
// A fixture of the copy tests: a card whose volume mkfs.fat made, a PC folder beside it, both in
// a folder of the test's own, and a Session on it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "support/mtools.h"
#include "support/tools.h"
#include "support/volume_session.h"

namespace vem::test {

// A piece of a file: where it starts and how long it is.
struct FilePiece {
  std::uint64_t offset;
  std::size_t size;
};

class ToolCardTest : public ::testing::Test {
 protected:
  void make(std::uint32_t part_secs = 40000, int spc = 4) {
    dir = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    vol = std::make_unique<ToolVolume>(dir + "card.img", part_secs, spc);
    pc = dir + "pc/";
    std::filesystem::create_directories(pc);
  }
  void mount(emu::Faults faults = {}) {
    vs = std::make_unique<VolumeSession>(vol->image(), faults);
    ASSERT_TRUE(vs->mount());
  }

  std::string dir, pc;
  std::unique_ptr<ToolVolume> vol;
  std::unique_ptr<VolumeSession> vs;
};

}  // namespace vem::test
