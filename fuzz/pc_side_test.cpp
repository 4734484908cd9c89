// The fuzzer's watch over the PC side: a copy to the PC may leave plain files and folders in its
// out folder and nothing else; anything past it, or a source changed, stops the run.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/tools.h"
#include "volume_script.h"

namespace vem::fuzz {
namespace {

namespace fs = std::filesystem;

// Checks both outcomes of PcSide::check: it returns when the folder is in order and aborts the
// process otherwise. Each PcSide is built on the fixture's work folder, where its constructor
// makes the out folder and writes the sources; a test then alters that tree and calls check.
class PcSideTest : public ::testing::Test {
 protected:
  void TearDown() override { fs::remove_all(work_); }
  fs::path work_ = test::fresh_dir("pc_side");
};

TEST_F(PcSideTest, PlainFilesAndFoldersPassAndAreCleared) {
  const PcSide pc(work_.string());
  fs::create_directories(pc.out_dir() + "tree/inner");
  std::ofstream(pc.out_dir() + "tree/inner/file") << "x";
  std::ofstream(pc.out_dir() + "top") << "y";
  pc.check();
  pc.clear_out();
  EXPECT_TRUE(fs::is_empty(pc.out_dir()));
  // Source 1 is created with 700 bytes, and clear_out walks the out folder alone.
  EXPECT_EQ(fs::file_size(pc.sources()[1]), 700u) << "the sources stay";
}

TEST_F(PcSideTest, AnythingElseStopsTheRun) {
  using Make = std::function<void(const PcSide&, const fs::path& work)>;
  const struct {
    const char* what;
    Make make;
    const char* says;
  } cases[] = {
      {"a link in the out folder", [](const PcSide& pc, const fs::path&) { fs::create_symlink("/etc", pc.out_dir() + "l"); },
       "reached past"},
      {"a link deeper down", [](const PcSide& pc, const fs::path&) {
         // The walk must go below the top level to find this one, and it reports the link itself
         // without following it.
         fs::create_directories(pc.out_dir() + "a");
         fs::create_symlink("/etc/passwd", pc.out_dir() + "a/l");
       }, "reached past"},
      {"a named pipe", [](const PcSide& pc, const fs::path&) { ::mkfifo((pc.out_dir() + "p").c_str(), 0600); },
       "reached past"},
      {"a file beside the out folder", [](const PcSide&, const fs::path& w) { std::ofstream(w / "escaped") << "z"; },
       "reached past"},
      {"a source written over", [](const PcSide& pc, const fs::path&) { std::ofstream(pc.sources()[0]) << "short"; },
       "changed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The constructor rewrites the sources but does not empty the out folder, so a link left by
    // one case would make the next fail for the wrong reason.
    fs::remove_all(work_);
    fs::create_directories(work_);
    const PcSide pc(work_.string());
    c.make(pc, work_);
    // The check runs in a child process, so its abort leaves the loop going; the text is matched
    // against what the child wrote to stderr.
    EXPECT_DEATH(pc.check(), c.says);
  }
}

}  // namespace
}  // namespace vem::fuzz
