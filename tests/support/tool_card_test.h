#pragma once
// A fixture of the copy tests: a card whose volume mkfs.fat made, a PC folder beside it, both in
// a folder of the test's own, and a Session on it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "backends/emu_driver.h"
#include "support/mtools.h"
#include "support/request_log.h"
#include "support/tools.h"
#include "support/volume_session.h"

namespace vem::test {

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
  // A session whose sector requests are logged, from behind the mount on.
  void mount_logged() {
    EmuConfig cfg;
    cfg.recorder.card.image = vol->image();
    auto logging = std::make_unique<LoggingDriver>(std::make_unique<EmuDriver>(cfg));
    log = logging.get();
    vs = std::make_unique<VolumeSession>(std::move(logging));
    ASSERT_TRUE(vs->mount());
    log->requests.clear();
  }

  std::string dir, pc;
  LoggingDriver* log = nullptr;
  std::unique_ptr<ToolVolume> vol;
  std::unique_ptr<VolumeSession> vs;
};

}  // namespace vem::test
