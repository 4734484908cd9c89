// What a get costs, counted by strace outside the program: the sectors the emulator reads from the
// card image (one read per sector request) and the syncs of the PC's disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "support/mtools.h"
#include "support/tools.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

// A card with a directory of files and a tree of three folders.
class VemctlGetCost : public ::testing::Test {
 protected:
  // Sets up a folder named after the running test, so the tests do not share a card. SUB gets
  // F10.BIN to F21.BIN, from 3000 up to 10700 bytes in steps of 700, next to a file in the root
  // and three subfolders each holding an IN.BIN.
  void SetUp() override {
    dir = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    image = std::make_unique<ToolVolume>(dir + "card.img", 40000, 4);
    ASSERT_TRUE(image->mkdir("SUB"));
    for (int i = 0; i < 12; ++i) put("SUB/F" + std::to_string(10 + i) + ".BIN", 3000 + 700 * i);
    put("ROOT.TXT", 500);
    ASSERT_TRUE(image->mkdir("TREE"));
    for (const char* d : {"TREE/A", "TREE/B", "TREE/C"}) {
      ASSERT_TRUE(image->mkdir(d));
      put(std::string(d) + "/IN.BIN", 5000);
    }
  }
  // Returns nothing because ASSERT_TRUE needs a void function. The assertion leaves only this
  // helper, but gtest does not run a test's body after a fatal failure during SetUp.
  void put(const std::string& rec_path, std::size_t size) {
    data[rec_path] = make_pc_file(dir + "src.bin", size, static_cast<unsigned>(data.size() + 1));
    ASSERT_TRUE(image->put_file(dir + "src.bin", rec_path)) << rec_path;
  }
  // Each measured run gets its own PC folder, so that no file is already there to be skipped and
  // lower the count.
  std::string fresh_pc(const std::string& name) {
    const std::string pc = dir + name + "/";
    fs::create_directories(pc);
    return pc;
  }
  // vemctl under strace, which writes the calls it is asked for into `trace` (the leak checker of
  // a sanitized build cannot run under a tracer).
  Outcome traced(const std::string& strace_args, const std::string& args, const std::string& trace) {
    // The expansion keeps options already set and adds the colon only then: a=1 becomes
    // a=1:detect_leaks=0, an unset variable gives detect_leaks=0 alone. strace follows threads
    // with -f and ends with the exit code of vemctl, so the caller can check r.code as usual.
    return run("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -o " + q(trace) + " " +
               strace_args + " " + bin("vemctl") + " --device " + q("emu:" + image->image()) + " " + args +
               " </dev/null");
  }
  // Reads of the card image, each one sector request of the copy.
  int image_reads(const std::string& args, Outcome& r) {
    const std::string trace = dir + "reads.trace";
    r = traced("-e trace=pread64 -P " + q(image->image()), args, trace);
    // The opening bracket matters: a call that strace splits between threads has a second line
    // reading "pread64 resumed", which must not be counted again.
    return lines_with(trace, "pread64(");
  }
  int syncs(const std::string& args, Outcome& r) {
    const std::string trace = dir + "syncs.trace";
    r = traced("-e trace=sync,syncfs,fsync,fdatasync", args, trace);
    // The plain word is enough, as the name of each of the four traced calls contains it.
    return lines_with(trace, "sync");
  }
  static int lines_with(const std::string& file, const std::string& what) {
    std::ifstream in(file);
    int n = 0;
    // Adds one for a line that contains the text, however often it occurs there.
    for (std::string line; std::getline(in, line);) n += line.find(what) != std::string::npos;
    return n;
  }

  std::string dir;
  std::unique_ptr<ToolVolume> image;
  std::map<std::string, std::string> data;
};

// The wildcard run is the yardstick instead of a fixed number, so the test holds if the cost of
// both changes together. Looking up the directory again for each of the twelve names would push
// the second count above the first.
TEST_F(VemctlGetCost, NamedPathsOfOneDirectoryReadNoMoreThanTheSameFilesByWildcard) {
  std::string named;
  for (int i = 0; i < 12; ++i) named += "SUB/F" + std::to_string(10 + i) + ".BIN ";
  Outcome r;
  const int by_wildcard = image_reads("get 'SUB/*' " + q(fresh_pc("wild")), r);
  ASSERT_EQ(r.code, 0) << r.output;
  const int by_name = image_reads("get " + named + q(fresh_pc("named")), r);
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("12 copied, 0 skipped, 0 failed"), std::string::npos) << r.output;
  // Without this, a trace that caught nothing of the files would give two equal small counts, and
  // the comparison below would pass without proof.
  EXPECT_GT(by_wildcard, 4) << "the trace saw no reads of the files, only the mount's four";
  EXPECT_LE(by_name, by_wildcard);
  for (int i = 0; i < 12; ++i) {
    const std::string name = "F" + std::to_string(10 + i) + ".BIN";
    EXPECT_TRUE(same_bytes(slurp(dir + "named/" + name), data["SUB/" + name])) << name;
  }
}

TEST_F(VemctlGetCost, PathsOfSeveralDirectoriesInAnyOrderAreEachCopiedAndAMissingOneIsNamed) {
  const std::string pc = fresh_pc("mixed");
  // Six paths from three directories, with SUB returned to after others and one name in lower
  // case. The missing file costs one failure and the five others still arrive, all flat in the one
  // folder.
  const Outcome r = run(bin("vemctl") + " --device " + q("emu:" + image->image()) +
                        " get SUB/F12.BIN ROOT.TXT sub/f10.bin SUB/NONE.BIN TREE/A/IN.BIN SUB/F11.BIN " + q(pc));
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("SUB/NONE.BIN: no such file on the recorder"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("5 copied, 0 skipped, 1 failed"), std::string::npos) << r.output;
  for (const auto& [pc_name, rec_path] : std::map<std::string, std::string>{{"F10.BIN", "SUB/F10.BIN"},
                                                                            {"F11.BIN", "SUB/F11.BIN"},
                                                                            {"F12.BIN", "SUB/F12.BIN"},
                                                                            {"ROOT.TXT", "ROOT.TXT"},
                                                                            {"IN.BIN", "TREE/A/IN.BIN"}})
    EXPECT_TRUE(same_bytes(slurp(pc + pc_name), data[rec_path])) << rec_path;
}

TEST_F(VemctlGetCost, AGetOfManyFoldersWaitsForThePcDiskOnce) {
  struct Case {
    std::string args;
    std::string summary;
  };
  // The counts follow from the card: TREE has one file in each of three folders, and TREE/A,
  // TREE/B and SUB together give 1 + 1 + 12 = 14.
  for (const Case& c : {Case{"get -r TREE", "3 copied"}, Case{"get -r TREE/A TREE/B SUB", "14 copied"},
                        Case{"get SUB/F10.BIN ROOT.TXT TREE/C/IN.BIN", "3 copied"}}) {
    SCOPED_TRACE(c.args);
    Outcome r;
    // The folder name comes from the length of the arguments: 11, 24 and 38 give three different
    // folders. A new case needs a length of its own, or it would copy into a folder that already
    // has files.
    const int n = syncs(c.args + " " + q(fresh_pc("sync" + std::to_string(c.args.size()))), r);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find(c.summary), std::string::npos) << r.output;
    // Exactly one: none would mean the data was not waited for, more would mean a wait per file or
    // per folder.
    EXPECT_EQ(n, 1);
  }
}

}  // namespace
}  // namespace vem::test
