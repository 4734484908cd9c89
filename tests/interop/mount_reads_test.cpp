// The mount reads what it uses and each sector of it once: the partition table, the boot sector,
// FAT 1 and the root directory, on volumes mkfs.fat made with several cluster sizes.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "backends/emu_driver.h"
#include "base/bytes.h"
#include "records/first_sectors.h"
#include "support/request_log.h"
#include "support/tool_card_test.h"

namespace vem::test {
namespace {

class MountReadsTest : public ToolCardTest {};

TEST_F(MountReadsTest, EverySectorItNeedsCrossesOnceAndNoOther) {
  struct Case {
    std::uint32_t part_secs;
    int spc;
  };
  for (const Case& c : {Case{40000, 4}, Case{300000, 64}, Case{1048576, 64}, Case{200000, 8}}) {
    SCOPED_TRACE(std::to_string(c.part_secs) + " sectors, " + std::to_string(c.spc) + " per cluster");
    make(c.part_secs, c.spc);
    EmuConfig cfg;
    cfg.recorder.card.image = vol->image();
    auto logging = std::make_unique<LoggingDriver>(std::make_unique<EmuDriver>(cfg));
    LoggingDriver& mount_log = *logging;  // the mount's own requests
    vs = std::make_unique<VolumeSession>(std::move(logging));
    ASSERT_TRUE(vs->mount());
    const State& st = vs->st();
    const std::uint32_t fat_secs = ld16(st.Boot_sec.data() + boot_sec::fat_secs);
    std::map<std::uint32_t, int> expected;
    auto add = [&](std::uint32_t first, std::uint32_t count) {
      for (std::uint32_t s = first; s < first + count; ++s) expected[s] = 1;
    };
    add(0, 1);
    add(ToolVolume::kPartStart, 1);
    add(st.vol.Fat1_start, fat_secs);
    add(st.vol.Root_start, st.vol.Root_secs);
    std::map<std::uint32_t, int> read;
    for (const SectorRequest& r : mount_log.requests) {
      EXPECT_EQ(r.op, 'r');
      for (std::uint32_t s = r.lba; s < r.lba + r.count; ++s) ++read[s];
    }
    EXPECT_EQ(read, expected);
  }
}

}  // namespace
}  // namespace vem::test
