// Ctrl-C and SIGTERM during a copy: the command ends between two requests with 130 or 143 and
// says so, the next command finds the recorder ready at once, the volume is as a stop leaves
// it, and a get leaves no temporary file.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/fault_judge.h"
#include "support/mtools.h"
#include "support/pty_emu.h"
#include "support/tools.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Runs a command line, sends it `signals` (20 ms apart) after `ms` milliseconds, and returns
// how it ended and what it said.
Outcome signalled(const std::string& command, int ms, const std::vector<int>& signals, const std::string& out) {
  pid_t pid = -1;
  const std::string line = "exec " + command + " >" + q(out) + " 2>&1 </dev/null";
  const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
  if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return {};
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  for (const int s : signals) {
    ::kill(pid, s);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : 1000 + WTERMSIG(st), slurp(out)};
}

TEST(Interrupt, ACopyInterruptedAtAnyPointEndsBetweenRequestsAndLeavesTheRecorderReady) {
  const std::string dir = fresh_dir("interrupt_copy");
  ToolVolume card(dir + "card.img", 20000, 4);
  ASSERT_TRUE(card.put("Nagranie.wav", 1000000));
  make_pc_file(dir + "nowy.bin", 1000000, 3);
  const std::string pc = dir + "pc/";
  fs::create_directories(pc);
  struct Case {
    const char* command;
    std::vector<int> signals;
    int code;
  };
  const Case cases[] = {
      {"put", {SIGINT}, 130},         {"get", {SIGINT}, 130},
      {"put", {SIGTERM}, 143},        {"get", {SIGINT, SIGINT}, 130},  // a second Ctrl-C changes nothing
      {"put", {SIGINT, SIGINT}, 130},
  };
  for (const Case& c : cases) {
    for (const int ms : {400, 1300, 1900}) {
      SCOPED_TRACE(std::string(c.command) + " signalled " + std::to_string(c.signals.size()) + "x after " +
                   std::to_string(ms) + " ms");
      {
        // A paced link: the mount and the copy take over two seconds, so each signal lands inside.
        Vememu emu({"--card", card.image(), "--pace", "400000"});
        ASSERT_FALSE(emu.path().empty());
        const std::string vemctl = bin("vemctl") + " --device " + q(emu.path()) + " --overwrite ";
        const bool put = std::string(c.command) == "put";
        const Outcome r = signalled(vemctl + (put ? "put " + q(dir + "nowy.bin") : "get Nagranie.wav " + q(pc)), ms,
                                    c.signals, dir + "out.txt");
        EXPECT_EQ(r.code, c.code) << r.output;
        EXPECT_NE(r.output.find("interrupted"), std::string::npos) << r.output;
        // What came may be kept as an incomplete copy, under its own name; no temporary file stays.
        for (const auto& e : fs::directory_iterator(pc))
          EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << "left behind: " << e.path();
        // Between requests: the next command needs no bringing back.
        const Outcome ls = run("timeout 60 " + bin("vemctl") + " --device " + q(emu.path()) + " ls");
        EXPECT_EQ(ls.code, 0) << ls.output;
        EXPECT_NE(ls.output.find("Nagranie.wav"), std::string::npos) << ls.output;
        EXPECT_EQ(ls.output.find("mid-transfer"), std::string::npos) << ls.output;
      }
      card.fsck();  // cuts the volume out of the image for the judge
      EXPECT_EQ(remarks_beyond_lost_clusters(card.image() + ".part"), std::vector<std::string>{});
      fs::remove_all(pc);
      fs::create_directories(pc);
    }
  }
}

}  // namespace
}  // namespace vem::test
