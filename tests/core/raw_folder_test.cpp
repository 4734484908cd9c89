// The raw folder in process, on the emulator with a card and a disk: each drive's file reads its
// own drive's sectors, whatever the other's file read just before from the same places.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "backends/emu_driver.h"
#include "folder/raw_folder.h"
#include "folder/server_log.h"
#include "support/tools.h"
#include "support/volume_session.h"

namespace vem::test {
namespace {

// An image of `sectors` sectors, every byte of it `fill`.
std::string drive_image(const std::string& path, std::uint32_t sectors, char fill) {
  std::ofstream(path, std::ios::binary) << std::string(std::size_t{sectors} * 512, fill);
  return path;
}

TEST(RawFolder, EachDrivesFileReadsItsOwnDriveAfterTheOthersFileReadTheSameSectors) {
  const std::string dir = fresh_dir("raw_folder");
  EmuConfig cfg;
  cfg.recorder.card.image = drive_image(dir + "card.img", 2000, '\xCA');
  cfg.recorder.disk.image = drive_image(dir + "disk.img", 3000, '\xD1');
  VolumeSession vs(std::make_unique<EmuDriver>(cfg));
  ServerLog log;
  RawFolder folder(vs.s(), log, RawFolder::Access::read_only);
  std::uint64_t card = 0, disk = 0;
  ASSERT_EQ(folder.open("/card.img", O_RDONLY, card), 0);
  ASSERT_EQ(folder.open("/disk.img", O_RDONLY, disk), 0);
  const struct {
    std::uint64_t handle;
    char fill;
  } reads[] = {{card, '\xCA'}, {disk, '\xD1'}, {card, '\xCA'}, {disk, '\xD1'}};
  for (const std::uint64_t offset : {0u, 4096u, 512u * 1000}) {
    for (const auto& r : reads) {
      std::string got(4096, '\0');
      ASSERT_EQ(folder.read(r.handle, got.data(), got.size(), offset), 4096) << offset;
      EXPECT_EQ(got, std::string(4096, r.fill))
          << "offset " << offset << ", the " << (r.handle == card ? "card" : "disk");
    }
  }
}

}  // namespace
}  // namespace vem::test
