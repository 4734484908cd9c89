// The exit code of a command that failed at its very end: a get whose files the PC disk did not
// keep (the final sync fails), an rm whose FAT write after the deletions failed.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/failing_fs.h"
#include "support/mtools.h"
#include "support/pty_emu.h"
#include "support/tools.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

class ExitCodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    vol = std::make_unique<ToolVolume>(dir + "card.img", 40000, 4);
  }
  Outcome vemctl(const std::string& args) {
    return run(bin("vemctl") + " --device " + q("emu:" + vol->image()) + " " + args);
  }

  std::string dir;
  std::unique_ptr<ToolVolume> vol;
};

TEST_F(ExitCodesTest, AGetWhoseFilesThePcDiskDidNotKeepFails) {
  ASSERT_TRUE(vol->put("Big.bin", 300000));
  ASSERT_TRUE(vol->mkdir("SUB"));
  ASSERT_TRUE(vol->put("SUB/In.bin", 200000));
  ASSERT_TRUE(vol->mkdir("SUB2"));
  ASSERT_TRUE(vol->put("SUB2/Too.bin", 1000));
  // Two directories: the PC disk fails the files of the first, the second goes well.
  for (const std::string args : {"get Big.bin", "get -r SUB", "get -r SUB SUB2"}) {
    FailingFs disk("exit_codes_failing_disk");
    if (!disk.usable()) GTEST_SKIP() << "no loop device to build a failing disk on";
    const Outcome r = vemctl(args + " " + q(disk.dir()));
    EXPECT_EQ(r.code, 1) << args << "\n" << r.output;
    EXPECT_NE(r.output.find("the PC disk could not keep the files: Input/output error"), std::string::npos)
        << args << "\n"
        << r.output;
  }
}

// A wildcard matches names as the card compares them, without case: an 8.3 name is listed in
// capitals, and a pattern that matches nothing fails the command.
TEST_F(ExitCodesTest, AWildcardMatchesWithoutCaseAndOneMatchingNothingFails) {
  ASSERT_TRUE(vol->put("TAKE1.WAV", 3000));
  ASSERT_TRUE(vol->put("take two.wav", 2000));
  ASSERT_TRUE(vol->put("NOTES.TXT", 100));
  const struct {
    const char* pattern;
    std::set<std::string> copied;
    int code;
  } cases[] = {
      {"*.wav", {"TAKE1.WAV", "take two.wav"}, 0},
      {"TAKE*", {"TAKE1.WAV", "take two.wav"}, 0},
      {"take1.wav", {"TAKE1.WAV"}, 0},
      {"*.mp3", {}, 1},
  };
  for (const auto& c : cases) {
    const std::string pc = dir + "pc/";
    fs::remove_all(pc);
    fs::create_directories(pc);
    const Outcome r = vemctl(std::string("get ") + q(c.pattern) + " " + q(pc));
    EXPECT_EQ(r.code, c.code) << c.pattern << "\n" << r.output;
    std::set<std::string> got;
    for (const auto& e : fs::directory_iterator(pc)) got.insert(e.path().filename().string());
    EXPECT_EQ(got, c.copied) << c.pattern << "\n" << r.output;
  }
}

// vememu answers the Nth sector request wrongly; every N of an rm in turn. A run that leaves
// the volume other than whole exits non-zero; one after which both entries are gone, as it says
// of neither, but fsck.fat finds their clusters still taken (or the two FATs apart) is one whose
// FAT write failed, and it says so.
TEST_F(ExitCodesTest, AnRmWhoseFatWriteFailedSaysSoAndFails) {
  ASSERT_TRUE(vol->put("One.wav", 3000));
  ASSERT_TRUE(vol->put("Two.wav", 5000));
  const std::string kept = dir + "kept.img";
  fs::copy_file(vol->image(), kept);
  int fat_failures = 0;
  for (std::uint32_t n = 1;; ++n) {
    ASSERT_LT(n, 100u) << "the rm never ran through";
    fs::copy_file(kept, vol->image(), fs::copy_options::overwrite_existing);
    Vememu emu({"--card", vol->image(), "--wrong-reply-at", std::to_string(n)});
    ASSERT_FALSE(emu.path().empty());
    const Outcome r = run(bin("vemctl") + " --device " + q(emu.path()) + " rm One.wav Two.wav </dev/null");
    const bool gone = !vol->get("One.wav").has_value() && !vol->get("Two.wav").has_value();
    const bool named =
        r.output.find("One.wav: ") != std::string::npos || r.output.find("Two.wav: ") != std::string::npos;
    if (!vol->fsck_remarks().empty()) {
      EXPECT_NE(r.code, 0) << "wrong reply at request " << n << "\n" << r.output;
      if (gone && !named) {
        ++fat_failures;
        EXPECT_NE(r.output.find("the FAT write failed"), std::string::npos) << "request " << n << "\n" << r.output;
      }
    }
    if (r.code == 0) break;
  }
  EXPECT_GE(fat_failures, 1);
}

}  // namespace
}  // namespace vem::test
