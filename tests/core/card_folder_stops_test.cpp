// The folder's changes stopped at each of their sector requests in turn (the drive answering not
// ready), and what the card holds afterwards: a rename leaves the file under its old name, its new
// one, or both on one chain, and the next rm of the old name, put and read of the new name lose
// none of its bytes; an empty file made leaves nothing fsck.fat calls damage beyond lost clusters.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "fat/deletion.h"
#include "folder/card_folder.h"
#include "support/fault_judge.h"
#include "support/tool_card_test.h"

namespace vem::test {
namespace {

class CardFolderStopsTest : public ToolCardTest {
 protected:
  void serve(emu::Faults faults = {}) {
    mount(faults);
    vs->ui.yes_no_cancel.assign(4, Answer::yes);  // a file written over is replaced, as the server answers
    folder = std::make_unique<CardFolder>(vs->s(), log, CardFolder::Access::read_write, dir);
  }
  void stop_serving() {
    folder.reset();
    vs.reset();
  }
  // The card as it was made, put back before each run.
  void keep_template() { std::filesystem::copy_file(vol->image(), dir + "template.img"); }
  void restore_template() {
    std::filesystem::copy_file(dir + "template.img", vol->image(), std::filesystem::copy_options::overwrite_existing);
  }
  // The sector requests the recorder has served so far.
  std::uint32_t requests() { return vs->recorder().sector_requests(); }
  // Writes the bytes through a new handle (created, or opened with `flags`) and closes it.
  int write_file(const std::string& path, const std::string& bytes, int flags = -1) {
    std::uint64_t h = 0;
    if (const int r = flags < 0 ? folder->create(path.c_str(), h) : folder->open(path.c_str(), flags, h); r != 0)
      return r;
    const long w = bytes.empty() ? 0 : folder->write(h, bytes.data(), bytes.size(), 0);
    const int closed = folder->flush(h);
    folder->release(h);
    return w == static_cast<long>(bytes.size()) ? closed : -EIO;
  }
  // What fsck.fat says of the card beyond lost clusters.
  std::vector<std::string> damage() {
    vol->fsck();  // cuts the volume out of the card
    return remarks_beyond_lost_clusters(vol->image() + ".part");
  }

  ServerLog log;
  std::unique_ptr<CardFolder> folder;
};

// What goes after the stop: the old name, by the folder's unlink or by DEL as `vemctl rm`
// presses it; the old name's file, written over through the folder; or nothing. Then a file is
// put, and the put finishes a rename left half done: the old name is gone.
enum class Rm { folder, del, overwrite, none };

TEST_F(CardFolderStopsTest, ARenameStoppedAtEveryRequestLosesNoByteToTheNextRmAndPut) {
  struct Case {
    const char* label;
    std::string to;  // the new name's path (UTF-8)
    Rm rm;
  };
  const std::string kNewName = "Renamed new file with a long name.bin";
  const Case cases[] = {{"within the root, then the folder's rm", "/" + kNewName, Rm::folder},
                        {"within the root, then DEL", "/" + kNewName, Rm::del},
                        {"within the root, then the old name written over", "/" + kNewName, Rm::overwrite},
                        {"within the root, then only a put", "/" + kNewName, Rm::none},
                        {"into a subdirectory, then the folder's rm", "/SUB/" + kNewName, Rm::folder}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    make();
    ASSERT_TRUE(vol->mkdir("SUB"));
    const std::string bytes = make_pc_file(pc + "new1", 20000, 1);
    ASSERT_TRUE(vol->put_file(pc + "new1", "NEW1.BIN"));
    ASSERT_TRUE(vol->put("SUB/OTHER.TXT", 3000));
    const std::string later = make_pc_file(pc + "later", 40000, 2);  // larger than the renamed file
    keep_template();
    serve();
    const std::uint32_t before = requests();
    ASSERT_EQ(folder->rename("/NEW1.BIN", c.to.c_str(), false), 0);
    const std::uint32_t total = requests() - before;
    stop_serving();
    ASSERT_EQ(vol->get(c.to.substr(1)), bytes);
    int both = 0;
    for (std::uint32_t k = 1; k <= total; ++k) {
      SCOPED_TRACE("the drive not ready at request " + std::to_string(k) + " of " + std::to_string(total));
      restore_template();
      serve({.not_ready_at = before + k});
      folder->rename("/NEW1.BIN", c.to.c_str(), false);
      stop_serving();
      const bool old_there = vol->get("NEW1.BIN") == bytes, new_there = vol->get(c.to.substr(1)) == bytes;
      ASSERT_TRUE(old_there || new_there) << "the file is under its old name or its new one";
      if (!new_there) continue;
      both += old_there ? 1 : 0;
      serve();
      const std::string later_path = c.rm == Rm::overwrite && old_there ? "NEW1.BIN" : "later.bin";
      if (c.rm == Rm::folder) {
        const int removed = folder->unlink("/NEW1.BIN");
        EXPECT_TRUE(removed == 0 || removed == -ENOENT) << removed;
      } else if (c.rm == Rm::del) {
        vs->s().run("rm", [&] { vs->s().deletion().delete_entries({"NEW1.BIN"}); });
      }
      EXPECT_EQ(write_file("/" + later_path, later, later_path == "NEW1.BIN" ? O_WRONLY | O_TRUNC : -1), 0);
      stop_serving();
      EXPECT_EQ(vol->get(c.to.substr(1)), bytes) << "the renamed file is whole";
      EXPECT_EQ(vol->get(later_path), later);
      if (later_path != "NEW1.BIN") {
        EXPECT_FALSE(vol->get("NEW1.BIN")) << "the old name is gone";
      }
      EXPECT_EQ(damage(), std::vector<std::string>{});
    }
    EXPECT_GT(both, 0) << "no stop fell between the new name's write and the old one's removal";
  }
}

// An empty file has no cluster on FAT: the folder makes one in a single directory write, with
// first cluster 0, so a stop leaves the entry whole or absent (and a file it empties, its old
// bytes or none), never a size-0 entry owning a cluster.
TEST_F(CardFolderStopsTest, AnEmptyFileMadeStoppedAtEveryRequestLeavesNoDamage) {
  struct Case {
    const char* label;
    std::string path;
    int flags;  // -1: created
  };
  const Case cases[] = {{"a new file with a long name", "/Empty file with a long name.txt", -1},
                        {"a new 8.3 file", "/EMPTY.TXT", -1},
                        {"a file emptied", "/OLD.TXT", O_WRONLY | O_TRUNC}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    make();
    const std::string old_bytes = make_pc_file(pc + "old", 5000, 3);
    ASSERT_TRUE(vol->put_file(pc + "old", "OLD.TXT"));
    keep_template();
    serve();
    const std::uint32_t before = requests();
    ASSERT_EQ(write_file(c.path, "", c.flags), 0);
    const std::uint32_t total = requests() - before;
    stop_serving();
    EXPECT_EQ(vol->get(c.path.substr(1)), "");
    EXPECT_EQ(damage(), std::vector<std::string>{});
    for (std::uint32_t k = 1; k <= total; ++k) {
      SCOPED_TRACE("the drive not ready at request " + std::to_string(k) + " of " + std::to_string(total));
      restore_template();
      serve({.not_ready_at = before + k});
      write_file(c.path, "", c.flags);
      stop_serving();
      EXPECT_EQ(damage(), std::vector<std::string>{});
      const auto now = vol->get(c.path.substr(1));
      EXPECT_TRUE(!now || *now == "" || (c.flags >= 0 && *now == old_bytes));
    }
  }
}

}  // namespace
}  // namespace vem::test
