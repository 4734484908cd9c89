// vemctl put, rm and mkdir tell what became of each item, and their exit codes agree with the
// volume afterwards: the recorder (vememu on a pty) gives a wrong reply at each sector request in
// turn, and the volume read by mtools is compared with what vemctl said.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/mtools.h"
#include "support/pty_emu.h"
#include "support/tools.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

struct Said {  // vemctl's exit code and output
  int code;
  std::string output;
};

class VemctlReports : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    vol = std::make_unique<ToolVolume>(dir + "card.img", 40000, 4);
  }
  void keep() { fs::copy_file(vol->image(), dir + "kept.img", fs::copy_options::overwrite_existing); }
  void restore() { fs::copy_file(dir + "kept.img", vol->image(), fs::copy_options::overwrite_existing); }
  // vemctl `command` against vememu answering the Nth sector request wrongly (0: never).
  Said vemctl(const std::string& command, std::uint32_t wrong_at) {
    std::vector<std::string> args{"--card", vol->image()};
    if (wrong_at != 0) args.insert(args.end(), {"--wrong-reply-at", std::to_string(wrong_at)});
    Vememu emu(args);
    EXPECT_FALSE(emu.path().empty());
    const Outcome r = run(bin("vemctl") + " --device " + q(emu.path()) + " " + command + " </dev/null");
    return {r.code, r.output};
  }
  static bool says(const Said& r, const std::string& text) { return r.output.find(text) != std::string::npos; }
  // fsck.fat finds nothing but lost clusters (in the first FAT alone after a stop between them).
  void expect_consistent(const std::string& what) {
    static const std::regex lost(R"(Reclaimed \d+ unused clusters? \(\d+ bytes\)\.|Leaving filesystem unchanged\.|)"
                                 R"(FATs differ but appear to be intact\.|  Using first FAT\.)");
    for (const std::string& r : vol->fsck_remarks()) EXPECT_TRUE(std::regex_match(r, lost)) << what << ": " << r;
  }

  std::string dir;
  std::unique_ptr<ToolVolume> vol;
};

TEST_F(VemctlReports, PutSaysOfEachFileWhatTheVolumeHolds) {
  const std::string a = make_pc_file(dir + "a.bin", 5000, 1), b = make_pc_file(dir + "b.bin", 3000, 2);
  keep();
  const std::string command = "put " + q(dir + "a.bin") + " " + q(dir + "b.bin");
  for (std::uint32_t n = 1;; ++n) {
    ASSERT_LT(n, 200u) << "the put never ran through";
    restore();
    const Said r = vemctl(command, n);
    const std::string what = "wrong reply at request " + std::to_string(n) + "\n" + r.output;
    expect_consistent(what);
    std::smatch m;
    if (!std::regex_search(r.output, m, std::regex(R"((\d+) copied, (\d+) skipped, (\d+) failed)"))) {
      // The mount failed: nothing was copied, and the exit code says so.
      EXPECT_TRUE(says(r, "no volume mounted") || says(r, "identification")) << what;
      EXPECT_NE(r.code, 0) << what;
      EXPECT_FALSE(vol->get("a.bin").has_value()) << what;
      continue;
    }
    const int copied = std::stoi(m[1]);
    int whole = 0;
    for (const auto& [name, bytes] : {std::pair{"a.bin", a}, std::pair{"b.bin", b}}) {
      const auto got = vol->get(name);
      const bool there = got.has_value() && *got == bytes;
      whole += there;
      EXPECT_TRUE(!got.has_value() || there) << what << name << " is there, but not whole";
      // A file named as failed is not there; one whose fate is unknown may be.
      if (says(r, std::string(name) + ": the directory or FAT write failed") ||
          says(r, std::string(name) + ": a data write failed")) {
        EXPECT_FALSE(got.has_value()) << what;
      }
      if (says(r, std::string(name) + ": not attempted")) {
        EXPECT_FALSE(got.has_value()) << what;
      }
    }
    // Counted as copied only when whole on the volume; whole on the volume only when counted
    // as copied or said to be unknown.
    const int unknown = says(r, "a.bin: unknown") + says(r, "b.bin: unknown");
    EXPECT_LE(copied, whole) << what;
    EXPECT_LE(whole, copied + unknown) << what;
    if (r.code == 0) {
      EXPECT_EQ(copied, 2) << what;
      break;
    }
    // Every file not counted as copied is named with its reason.
    for (const char* name : {"a.bin", "b.bin"})
      if (copied < 2 && !vol->get(name).has_value()) {
        EXPECT_TRUE(says(r, std::string(name) + ": ") || says(r, "failed: ")) << what;
      }
  }
}

TEST_F(VemctlReports, RmSaysOfEachFileWhetherItIsGone) {
  vol->put("One.wav", 3000);
  vol->put("Two.wav", 5000);
  keep();
  for (std::uint32_t n = 1;; ++n) {
    ASSERT_LT(n, 200u) << "the rm never ran through";
    restore();
    const Said r = vemctl("rm 'One.wav' 'Two.wav'", n);
    const std::string what = "wrong reply at request " + std::to_string(n) + "\n" + r.output;
    expect_consistent(what);
    for (const char* name : {"One.wav", "Two.wav"}) {
      const bool there = vol->get(name).has_value();
      const bool named = says(r, std::string(name) + ": ");
      // A file said not to be deleted is there; one that stayed is named, unless the command
      // ended before it got to the files (the mount failed) with a non-zero exit code.
      if (says(r, std::string(name) + ": not deleted")) {
        EXPECT_TRUE(there) << what;
      }
      if (r.code == 0) {
        EXPECT_FALSE(there) << what;
      } else if (there && !named) {
        EXPECT_TRUE(says(r, "identification") || says(r, "mount") || says(r, "No volume")) << what;
      }
    }
    if (r.code == 0) break;
  }
}

TEST_F(VemctlReports, MkdirSucceedsExactlyWhenTheDirectoryIsMade) {
  keep();
  for (std::uint32_t n = 1;; ++n) {
    ASSERT_LT(n, 200u) << "the mkdir never ran through";
    restore();
    const Said r = vemctl("mkdir 'Nowy katalog'", n);
    const std::string what = "wrong reply at request " + std::to_string(n) + "\n" + r.output;
    expect_consistent(what);
    const bool there = vol->mdir("").output.find("Nowy katalog") != std::string::npos;
    if (r.code == 0) {
      EXPECT_TRUE(there) << what;
      break;
    }
    if (says(r, "not made (a write failed")) {
      EXPECT_FALSE(there) << what;
    }
  }
  // Made once, a second mkdir of the name says it exists.
  const Said again = vemctl("mkdir 'Nowy katalog'", 0);
  EXPECT_EQ(again.code, 1);
  EXPECT_TRUE(says(again, "Nowy katalog exists!")) << again.output;
}

}  // namespace
}  // namespace vem::test
