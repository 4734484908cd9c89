// The write-back of changes: after every operation the volume holds exactly the bytes that
// writing the whole sector, cluster and both whole FATs gives (the same operations run on a copy
// of the image with the whole write-back), the other writes come in the same order, and the FAT
// writes fall where the whole ones do, FAT 1 before FAT 2.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "backends/emu_driver.h"
#include "base/bytes.h"
#include "base/clock.h"
#include "fat/fat_table.h"
#include "model/state.h"
#include "records/first_sectors.h"
#include "support/mtools.h"
#include "support/request_log.h"
#include "support/tools.h"
#include "support/volume_session.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

std::vector<char> bytes_of(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// One session on its own copy of the image, its sector requests logged.
struct LoggedRun {
  LoggedRun(const std::string& image, bool whole) {
    EmuConfig cfg;
    cfg.recorder.card.image = image;
    auto logging = std::make_unique<LoggingDriver>(std::make_unique<EmuDriver>(cfg));
    log = logging.get();
    vs = std::make_unique<VolumeSession>(std::move(logging));
    vs->s().writeback().write_whole(whole);
    vs->s().make_dir().set_clock([] { return local_time(2024, 3, 9, 10, 20, 30); });
  }
  LoggingDriver* log;
  std::unique_ptr<VolumeSession> vs;
};

// Whether the writes of `changes` are those of `whole`, each one within a write of `whole`, in
// the same order: writes of unchanged sectors may be left out, nothing is added or moved.
bool within(const std::vector<SectorRequest>& changes, const std::vector<SectorRequest>& whole) {
  std::size_t w = 0;
  std::uint32_t from = 0;  // sectors of whole[w] before this one are passed
  for (const SectorRequest& c : changes) {
    if (c.op != 'w') continue;
    const auto holds = [&](const SectorRequest& r) {
      return r.op == 'w' && c.lba >= std::max(r.lba, from) && c.lba + c.count <= r.lba + r.count;
    };
    while (w < whole.size() && !holds(whole[w])) {
      ++w;
      from = 0;
    }
    if (w == whole.size()) return false;
    from = c.lba + c.count;
  }
  return true;
}

// Sets an entry of FAT 2 only.
void damage_fat2(const std::string& image, std::uint32_t cluster, std::uint16_t value) {
  std::fstream f(image, std::ios::binary | std::ios::in | std::ios::out);
  std::uint8_t boot[512];
  f.seekg(ToolVolume::kPartStart * 512);
  f.read(reinterpret_cast<char*>(boot), 512);
  const std::uint64_t fat1 = ToolVolume::kPartStart + ld16(boot + boot_sec::reserved_secs);
  const std::uint64_t fat2 = fat1 + ld16(boot + boot_sec::fat_secs);
  const char v[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
  f.seekp(static_cast<std::streamoff>(fat2 * 512 + cluster * 2));
  f.write(v, 2);
}

std::uint64_t sectors_written(const std::vector<SectorRequest>& log) {
  std::uint64_t n = 0;
  for (const SectorRequest& r : log) n += r.op == 'w' ? r.count : 0;
  return n;
}

class WritebackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    pc = dir + "pc/";
    fs::create_directories(pc);
  }

  // The same volume twice: one written back by changes, one whole.
  void start(const ToolVolume& vol) {
    fs::copy_file(vol.image(), dir + "whole.img", fs::copy_options::overwrite_existing);
    changes = std::make_unique<LoggedRun>(vol.image(), false);
    whole = std::make_unique<LoggedRun>(dir + "whole.img", true);
    image_changes = vol.image();
    ASSERT_TRUE(changes->vs->mount());
    ASSERT_TRUE(whole->vs->mount());
  }

  // Runs `op` on both and compares the volumes and the write orders.
  template <class Op>
  void both(const std::string& what, Op op) {
    for (LoggedRun* r : {changes.get(), whole.get()}) {
      r->log->requests.clear();
      op(*r->vs);
    }
    EXPECT_TRUE(bytes_of(image_changes) == bytes_of(dir + "whole.img")) << what << ": the volumes differ";
    EXPECT_TRUE(within(changes->log->requests, whole->log->requests)) << what << ": writes out of order";
    sent_changes += sectors_written(changes->log->requests);
    sent_whole += sectors_written(whole->log->requests);
  }

  void md(VolumeSession& vs, const std::string& name) {
    vs.form().set_text("Edit12", name);
    vs.s().dispatch("Button11Click");
  }
  void put(VolumeSession& vs, const std::vector<std::pair<std::string, std::size_t>>& files) {
    std::vector<std::string> paths;
    for (const auto& [name, size] : files) {
      const std::string path = pc + name;
      if (!fs::exists(path)) {
        make_pc_file(path, size, static_cast<unsigned>(size + name.size()));
        const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
      }
      paths.push_back(path);
    }
    vs.open_pc_files(paths);
    vs.select_pc();
    vs.copy_to_rec();
    if (&vs != changes->vs.get()) return;
    // The files' data, the same in both runs: each cluster written whole.
    const std::uint32_t cluster = vs.st().vol.Sec_per_clus * 512u;
    for (const auto& [name, size] : files) data_sectors += (size + cluster - 1) / cluster * vs.st().vol.Sec_per_clus;
  }
  // Write Sectors of a PC file at lba, answering its question with Yes.
  void raw(VolumeSession& vs, const std::string& file, std::uint32_t lba) {
    vs.ui.yes_no_cancel.push_back(Answer::yes);
    vs.ui.open_answers.push_back({file});
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", lba);
    vs.form().set_text("Edit3", hex);
    vs.s().dispatch("Button22Click");
    if (&vs == changes->vs.get()) data_sectors += (fs::file_size(file) + 511) / 512;
  }
  void del(VolumeSession& vs, const std::vector<std::string>& names) {
    vs.select_rec(names);
    vs.s().dispatch("Button10Click");
  }

  std::string dir, pc, image_changes;
  std::unique_ptr<LoggedRun> changes, whole;
  std::uint64_t sent_changes = 0, sent_whole = 0;
  std::uint64_t data_sectors = 0;  // of files and raw sectors, which both runs write alike
};

TEST_F(WritebackTest, EveryOperationLeavesTheBytesOfTheWholeWriteBack) {
  ToolVolume vol(dir + "card.img", 20000, 4);
  ASSERT_TRUE(vol.put("OLD.BIN", 30000));
  ASSERT_TRUE(vol.mkdir("Stary katalog"));
  // FAT 2 of a volume made elsewhere that differs from FAT 1: the first write-back repairs it.
  damage_fat2(vol.image(), 900, 0x1234);
  start(vol);

  std::vector<std::pair<std::string, std::size_t>> files;
  for (int i = 0; i < 12; ++i)
    files.push_back({"plik numer " + std::to_string(i) + ".bin", std::size_t(i) * 1537 % 9000 + 1});
  files.push_back({"DUZY.BIN", 300000});
  both("MD in the root", [&](VolumeSession& vs) { md(vs, "Nagrania 2007"); });
  both("enter it", [&](VolumeSession& vs) { ASSERT_TRUE(vs.enter("Nagrania 2007")); });
  both("put into a subdirectory", [&](VolumeSession& vs) { put(vs, files); });
  both("delete two", [&](VolumeSession& vs) { del(vs, {"plik numer 3.bin", "DUZY.BIN"}); });
  both("MD in a subdirectory", [&](VolumeSession& vs) { md(vs, "w srodku"); });
  both("put again", [&](VolumeSession& vs) { put(vs, {{"po usunieciu.bin", 70000}, {"B.TXT", 100}}); });
  both("back to the root", [&](VolumeSession& vs) { ASSERT_TRUE(vs.enter("..")); });
  both("put into the root", [&](VolumeSession& vs) { put(vs, {{"w korzeniu.bin", 5000}, {"plik numer 7.bin", 0}}); });
  both("delete in the root", [&](VolumeSession& vs) { del(vs, {"OLD.BIN"}); });
  // Raw sectors over a FAT 1 sector and a root sector: the next write-backs put back what
  // Fat_buf and Dir_buf hold, as the whole ones do.
  make_pc_file(pc + "raw.bin", 512, 99);
  both("raw sectors over FAT 1", [&](VolumeSession& vs) { raw(vs, pc + "raw.bin", vs.st().vol.Fat1_start + 1); });
  both("raw sectors over the root", [&](VolumeSession& vs) { raw(vs, pc + "raw.bin", vs.st().vol.Root_start); });
  both("MD after the raw sectors", [&](VolumeSession& vs) { md(vs, "po surowych"); });

  EXPECT_TRUE(ToolVolume::clean(vol.fsck())) << vol.fsck().output;
  // Far less of the FATs and the directories goes to the drive.
  ASSERT_LT(data_sectors, sent_changes);
  EXPECT_LT((sent_changes - data_sectors) * 3, (sent_whole - data_sectors) * 2);
}

}  // namespace
}  // namespace vem::test
