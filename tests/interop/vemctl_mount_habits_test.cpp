// vemctl mount as the shell's habits meet it: one folder on a mount point and one server on a
// recorder, the folder named by what it serves, the calls FAT cannot answer refused as vfat
// refuses them, a log that says when. Through the kernel's FUSE, mtools judging the card after;
// skipped, with the reason, where /dev/fuse cannot be used.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "support/fuse_mount.h"
#include "support/mtools.h"
#include "support/pty_emu.h"
#include "support/tools.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

class VemctlMountHabits : public CardMountTest {
 protected:
  void TearDown() override {
    if (!dir.empty() && mounted(dir + "mnt2")) run("fusermount3 -u " + q(dir + "mnt2"));
    CardMountTest::TearDown();
  }
  Outcome mount(const std::string& image, const std::string& at, const std::string& options = "") {
    return run("timeout 60 " + bin("vemctl") + " --device " + q("emu:" + image) + " mount " + options + " " + q(at));
  }
};

// The mount table's lines for a mount point: its source and how many folders are mounted there.
std::vector<std::string> sources_at(const std::string& mountpoint) {
  std::ifstream in("/proc/self/mounts");
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string source, target;
    words >> source >> target;
    if (target == fs::path(mountpoint).lexically_normal().string()) out.push_back(source);
  }
  return out;
}

// A served card stays the one server's and the mount point the one folder's, whichever of the
// two a second mount meets first; each refusal says who holds what.
TEST_F(VemctlMountHabits, ASecondFolderOnAMountPointOrASecondServerOfAnImageIsRefusedNamingTheHolder) {
  ASSERT_TRUE(vol->put("NAGRANIE.WAV", 3000));
  fs::copy_file(vol->image(), dir + "other.img");
  fs::create_directories(dir + "mnt2");
  const Outcome first = mount(vol->image(), mnt);
  ASSERT_EQ(first.code, 0) << first.output;
  const std::string source = "vemctl:emu:" + vol->image() + ":card";
  ASSERT_EQ(sources_at(mnt), std::vector<std::string>{source});

  struct Case {
    std::string image, at, options, said;
  };
  const Case cases[] = {
      // the server went on in the background: the image is still held
      {vol->image(), dir + "mnt2", "", "in use by process"},
      {vol->image(), dir + "mnt2", "--read-only", "in use by process"},
      // another recorder on a live mount point would hide the folder
      {dir + "other.img", mnt, "", source + " is mounted there already"},
      {dir + "other.img", mnt, "--raw", source + " is mounted there already"},
  };
  for (const Case& c : cases) {
    const Outcome r = mount(c.image, c.at, c.options);
    EXPECT_EQ(r.code, 1) << c.image << " at " << c.at << ": " << r.output;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
  }
  EXPECT_EQ(sources_at(mnt), std::vector<std::string>{source});
  EXPECT_FALSE(mounted(dir + "mnt2"));
  EXPECT_EQ(run("ls " + q(mnt)).output, "NAGRANIE.WAV\n");
}

// df and mount name the device and the drive; pathconf gives the longest name a new file may
// have, and that name is made while one character more is refused.
TEST_F(VemctlMountHabits, TheFolderIsNamedByItsDeviceAndDriveAndTellsTheNameLengthItTakes) {
  const Outcome m = mount(vol->image(), mnt);
  ASSERT_EQ(m.code, 0) << m.output;
  const std::string source = "vemctl:emu:" + vol->image() + ":card";
  EXPECT_EQ(sources_at(mnt), std::vector<std::string>{source});
  EXPECT_NE(run("df " + q(mnt)).output.find(source), std::string::npos);

  struct statvfs st {};
  ASSERT_EQ(::statvfs(mnt.c_str(), &st), 0);
  const std::string longest(st.f_namemax - 4, 'n');
  EXPECT_EQ(in_folder("touch " + longest + ".txt").code, 0);
  const Outcome longer = in_folder("touch " + longest + "n.txt");
  EXPECT_NE(longer.output.find("File name too long"), std::string::npos) << longer.output;
  EXPECT_EQ(run("fusermount3 -u " + q(mnt)).code, 0);
  EXPECT_EQ(vol->get(longest + ".txt"), std::optional<std::string>(""));
  EXPECT_FALSE(vol->get(longest + "n.txt"));
}

// What FAT cannot hold is refused as vfat refuses it, and nothing of it reaches the card.
TEST_F(VemctlMountHabits, LinksSymbolicLinksAndSpecialFilesAreRefusedWithEperm) {
  ASSERT_TRUE(vol->put("A.TXT", 100));
  const Outcome m = mount(vol->image(), mnt);
  ASSERT_EQ(m.code, 0) << m.output;
  for (const std::string command : {"ln A.TXT B.TXT", "ln -s A.TXT C.TXT", "mkfifo D", "mknod E c 1 3"}) {
    const Outcome r = in_folder(command);
    EXPECT_NE(r.code, 0) << command;
    EXPECT_NE(r.output.find("Operation not permitted"), std::string::npos) << command << ": " << r.output;
  }
  EXPECT_EQ(run("fusermount3 -u " + q(mnt)).code, 0);
  EXPECT_EQ(vol->sh("mdir -b " + vol->on("")).output, "::/A.TXT\n");
}

// A line of the foreground log says when it was written, so that it can be read beside others.
TEST_F(VemctlMountHabits, EachLineOfTheForegroundLogBeginsWithItsTime) {
  ForegroundMount served("emu:" + vol->image(), mnt, dir + "server.log");
  ASSERT_TRUE(becomes_mounted(mnt, true)) << served.log();
  EXPECT_EQ(run("fusermount3 -u " + q(mnt)).code, 0);
  EXPECT_EQ(served.exit_code(), 0) << served.log();
  std::istringstream lines(served.log());
  const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d vemctl: .*)");
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) EXPECT_TRUE(std::regex_match(line, stamped)) << line;
  EXPECT_GT(count, 0) << "the server said it was serving";
}

// A file still being written shows the time its entry gets when it is committed, however long it
// stays open: a program comparing times (make, rsync) sees no change at the close.
TEST_F(VemctlMountHabits, AFileNotYetCommittedShowsTheTimeItsEntryWillGet) {
  const Outcome m = mount(vol->image(), mnt);
  ASSERT_EQ(m.code, 0) << m.output;
  const std::string script = R"(
import os, sys, time
path = sys.argv[1]
with open(path, "wb") as f:
    f.write(b"nagranie")
    f.flush()
    written = os.stat(path).st_mtime
    time.sleep(2.5)
    later = os.stat(path).st_mtime
print(int(written), int(later), int(os.stat(path).st_mtime))
)";
  std::ofstream(dir + "times.py") << script;
  const Outcome r = run("python3 " + q(dir + "times.py") + " " + q(mnt + "/NOWY.TXT"));
  ASSERT_EQ(r.code, 0) << r.output;
  std::istringstream said(r.output);
  std::int64_t written = 0, later = 0, committed = 0;
  said >> written >> later >> committed;
  EXPECT_EQ(later, written) << "the time shown while open stays the one it will get";
  EXPECT_EQ(committed, written) << "the close changes no time";
  EXPECT_EQ(run("fusermount3 -u " + q(mnt)).code, 0);
  std::int64_t on_card = 0;
  EXPECT_EQ(vol->get("NOWY.TXT", &on_card), std::optional<std::string>("nagranie"));
  EXPECT_EQ(on_card, written);
}

// Whether mattrib shows the read-only attribute of the entry at path.
bool read_only_for_mtools(const ToolVolume& vol, const std::string& path) {
  const std::string shown = vol.sh("mattrib " + vol.on(path)).output;
  return shown.substr(0, shown.find("::")).find('R') != std::string::npos;
}

// chmod as on a FAT folder Linux mounts: a file no one may write has the read-only attribute and
// one someone may write has it not; directories and other modes keep theirs. mtools judges.
TEST_F(VemctlMountHabits, ChmodSetsAndClearsTheReadOnlyAttributeAsMattribSeesIt) {
  struct Case {
    std::string name;
    bool read_only_before;
    std::string mode;
    bool read_only_after;
    std::string shown_mode;
  };
  const Case cases[] = {
      {"A.TXT", false, "a-w", true, "444"},  {"B.TXT", true, "u+w", false, "644"},
      {"C.TXT", false, "go-w", false, "644"}, {"D.TXT", true, "a-x", true, "444"},
      {"E.TXT", false, "0400", true, "444"}, {"F.TXT", true, "0600", false, "644"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(vol->put(c.name, 100)) << c.name;
    if (c.read_only_before) {
      ASSERT_EQ(vol->sh("mattrib +r " + vol->on(c.name)).code, 0);
    }
  }
  ASSERT_TRUE(vol->mkdir("KATALOG"));
  const Outcome m = mount(vol->image(), mnt);
  ASSERT_EQ(m.code, 0) << m.output;
  for (const Case& c : cases) {
    const Outcome r = in_folder("chmod " + c.mode + " " + c.name + " && stat -c %a " + c.name);
    EXPECT_EQ(r.code, 0) << c.name << ": " << r.output;
    EXPECT_EQ(r.output, c.shown_mode + "\n") << c.name << " after chmod " << c.mode;
  }
  EXPECT_EQ(in_folder("chmod a-w KATALOG && stat -c %a KATALOG").output, "755\n");
  EXPECT_EQ(run("fusermount3 -u " + q(mnt)).code, 0);
  for (const Case& c : cases) EXPECT_EQ(read_only_for_mtools(*vol, c.name), c.read_only_after) << c.name << " " << c.mode;
  EXPECT_FALSE(read_only_for_mtools(*vol, "KATALOG"));
  const Outcome judged = vol->fsck();
  EXPECT_EQ(judged.code, 0) << judged.output;
}

// The automount: the systemd user unit the package installs, and the command lines it runs with
// its specifiers filled in as the user's manager fills them for vemlink-mount@card.

const std::string kUnit = std::string(VEM_SOURCE_DIR) + "/data/vemlink-mount@.service";

// The unit's [Service] lines, key to value, the instance and the runtime folder put in.
std::map<std::string, std::string> service_lines(const std::string& instance, const std::string& runtime) {
  std::ifstream in(kUnit);
  std::map<std::string, std::string> out;
  std::string section;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("[")) section = line;
    const std::size_t eq = line.find('=');
    if (section != "[Service]" || line.starts_with("#") || eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    for (const auto& [placeholder, by] : {std::pair{std::string("%i"), instance}, std::pair{std::string("%t"), runtime}})
      for (std::size_t at; (at = value.find(placeholder)) != std::string::npos;) value.replace(at, placeholder.size(), by);
    out[line.substr(0, eq)] = value;
  }
  return out;
}

TEST(VemlinkMountUnit, SystemdAnalyzeVerifiesTheUnitWithoutARemark) {
  if (run("command -v systemd-analyze").code != 0) GTEST_SKIP() << "systemd-analyze is not installed";
  const std::string dir = fresh_dir("VemlinkMountUnitVerify");
  fs::create_directories(dir + "run");
  // The manager finds a bare program name on its own search path, where the built one is not;
  // the manual page is the install check's.
  std::string unit = slurp(kUnit);
  const std::string bare = "ExecStart=vemctl ";
  ASSERT_NE(unit.find(bare), std::string::npos) << "the unit starts vemctl wherever the package put it";
  unit.replace(unit.find(bare), bare.size(), "ExecStart=" + bin("vemctl") + " ");
  std::ofstream(dir + "vemlink-mount@.service") << unit;
  fs::create_symlink("vemlink-mount@.service", dir + "vemlink-mount@card.service");
  const Outcome r = run("cd " + q(dir) + " && XDG_RUNTIME_DIR=" + q(dir + "run") +
                        " systemd-analyze --user verify --man=no ./vemlink-mount@card.service");
  if (r.output.find("Failed to initialize manager") != std::string::npos)
    GTEST_SKIP() << "systemd-analyze cannot run here: " << r.output;
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output, "");
}

// What the manager runs for vemlink-mount@card when the recorder appears (the emulator on a
// pseudo-terminal standing for /dev/vemlink), and when it goes: the card read-write under the
// runtime folder, then unmounted by the stop's signal.
TEST_F(VemctlMountHabits, TheUnitsCommandsMountTheCardReadWriteUnderTheRuntimeFolderUntilStopped) {
  ASSERT_TRUE(vol->put("NAGRANIE.WAV", 2000));
  Vememu emu({"--card", vol->image()});
  ASSERT_FALSE(emu.path().empty());
  const std::string runtime = dir + "run", tools = dir + "tools/", card = runtime + "/vemlink/card";
  fs::create_directories(runtime);
  fs::create_directories(tools);
  fs::create_symlink(bin("vemctl"), tools + "vemctl");
  std::map<std::string, std::string> lines = service_lines("card", runtime);
  for (const char* key : {"ExecStartPre", "ExecStart", "ExecStopPost"}) ASSERT_TRUE(lines.count(key)) << key;
  std::string& start = lines["ExecStart"];
  const std::string device = "/dev/vemlink";
  ASSERT_NE(start.find(device), std::string::npos) << start;
  start.replace(start.find(device), device.size(), emu.path());
  const std::string env = "PATH=" + q(tools) + ":\"$PATH\" ";

  ASSERT_EQ(run(env + lines["ExecStartPre"]).code, 0);
  const std::string command = env + "exec " + start + " > " + q(dir + "service.log") + " 2>&1";
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  const bool up = becomes_mounted(card, true);
  if (up) {
    EXPECT_EQ(run("ls " + q(card)).output, "NAGRANIE.WAV\n");
    EXPECT_EQ(run("echo nowy > " + q(card + "/NOWY.TXT")).code, 0) << "mounted read-write";
  }
  // systemd stops the service with SIGTERM when the device unit goes.
  ::kill(pid, SIGTERM);
  int status = -1;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(up) << slurp(dir + "service.log");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << slurp(dir + "service.log");
  EXPECT_FALSE(mounted(card));
  run(env + lines["ExecStopPost"].substr(lines["ExecStopPost"].starts_with("-") ? 1 : 0));
  EXPECT_FALSE(mounted(card));
  EXPECT_EQ(vol->get("NOWY.TXT"), std::optional<std::string>("nowy\n"));
}

}  // namespace
}  // namespace vem::test
