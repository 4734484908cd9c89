// Writes into a directory whose entry the program could not read soundly: an entry of cluster 0,
// 1 or past the volume, a first cluster the FAT calls free, a "." that is not the directory
// itself, a ".." that is not the directory it is listed in. "<" and MD refuse with the reason and
// leave every byte of the card as it was; DEL of a listed file still works there.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model/state.h"
#include "support/entry_patch.h"
#include "support/mtools.h"
#include "support/tools.h"
#include "support/volume_session.h"

namespace vem::test {
namespace {

class UnsoundDirWritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    vol = std::make_unique<ToolVolume>(dir + "card.img", 20000, 4);
    for (const std::string d : {"ZERO", "ONE", "PAST", "FREE", "DOT", "LOOP", "SUB", "SUB/INNER"}) {
      ASSERT_TRUE(vol->mkdir(d)) << d;
      ASSERT_TRUE(vol->put(d + "/A.TXT", 3000)) << d;
    }
    const std::uint32_t free_first = vol->chain_of("FREE").at(0);
    set_entry_cluster(*vol, entry_offset(*vol, "", "ZERO       "), 0);
    set_entry_cluster(*vol, entry_offset(*vol, "", "ONE        "), 1);
    set_entry_cluster(*vol, entry_offset(*vol, "", "PAST       "), 0xFFF0);
    vol->set_fat(free_first, 0);
    const std::uint32_t loop_first = vol->chain_of("LOOP").at(0);
    vol->set_fat(loop_first, static_cast<std::uint16_t>(loop_first));
    set_entry_cluster(*vol, entry_offset(*vol, "DOT", ".          "), 2);
    set_entry_cluster(*vol, entry_offset(*vol, "SUB/INNER", "..         "), 0);
    pc = dir + "NEU.TXT";
    make_pc_file(pc, 5000, 3);
  }
  Outcome vemctl(const std::string& args) {
    return run(bin("vemctl") + " --device " + q("emu:" + vol->image()) + " " + args);
  }

  std::string dir, pc;
  std::unique_ptr<ToolVolume> vol;
};

TEST_F(UnsoundDirWritesTest, PutAndMkdirAreRefusedWithTheReasonAndWriteNothing) {
  struct Case {
    std::string where, reason;
  };
  for (const Case& c : {Case{"ZERO", "cluster 0"}, Case{"ONE", "outside the volume"},
                        Case{"PAST", "outside the volume"}, Case{"FREE", "Bad directory chain!"},
                        Case{"DOT", "Bad '.' and '..' entries"}, Case{"SUB/INNER", "Bad '..' entry"}}) {
    for (const std::string& args :
         {"put " + q(pc) + " " + c.where, "put --overwrite " + q(pc) + " " + c.where + "/A.TXT",
          "mkdir " + c.where + "/NEUDIR"}) {
      const std::string before = slurp(vol->image());
      const Outcome r = vemctl(args);
      EXPECT_NE(r.code, 0) << args << "\n" << r.output;
      EXPECT_NE(r.output.find(c.reason), std::string::npos) << args << "\n" << r.output;
      EXPECT_TRUE(slurp(vol->image()) == before) << args << ": the card was changed\n" << r.output;
    }
  }
}

TEST_F(UnsoundDirWritesTest, TheRootReachedFromAnUnsoundDirectoryTakesWritesAgain) {
  VolumeSession vs(vol->image());
  ASSERT_TRUE(vs.mount());
  ASSERT_TRUE(vs.enter("LOOP"));
  ASSERT_EQ(vs.st().dir.Dir_cut, 1);
  ASSERT_TRUE(vs.enter(".."));
  vs.open_pc_files({pc});
  vs.select_pc();
  vs.copy_to_rec();
  EXPECT_EQ(vs.s().copy_to_rec().report().copied, 1) << vs.form().text("Label1");
  EXPECT_TRUE(vol->get("NEU.TXT").has_value());
}

TEST_F(UnsoundDirWritesTest, DeleteOfAListedFileStaysAllowed) {
  const Outcome r = vemctl("rm DOT/A.TXT");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(vol->mdir("DOT").output.find("A        TXT"), std::string::npos) << vol->mdir("DOT").output;
}

}  // namespace
}  // namespace vem::test
