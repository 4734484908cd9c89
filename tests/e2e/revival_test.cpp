// A recorder an earlier program left in the middle of an exchange: the next program's start-up
// brings it back to taking packets, says so, and writes nothing on the way.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "backends/tty_driver.h"
#include "support/fault_judge.h"
#include "support/mtools.h"
#include "support/pty_emu.h"
#include "support/tools.h"

namespace vem::test {
namespace {

constexpr const char* kNote = "left mid-transfer";

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes fill(std::size_t n) { return Bytes(n, 0xAB); }
Bytes first(const Packet& p, std::size_t n) { return Bytes(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(n)); }

// A program that sends these bytes and ends without finishing its exchange.
void leave(const std::string& tty_path, const Bytes& sent, std::size_t replies_before_end) {
  TtyDriver t(tty_path);
  ASSERT_EQ(t.open(), status::ok) << t.last_error();
  ASSERT_EQ(send(t, sent), status::ok);
  // Whatever the recorder had to say to the finished part is out before the program goes.
  if (replies_before_end) {
    ASSERT_EQ(receive(t, replies_before_end).size(), replies_before_end);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

TEST(Revival, EveryStateAProgramCanLeaveTheRecorderInIsUndoneWithoutAWrite) {
  const std::string dir = fresh_dir("revival_states");
  ToolVolume card(dir + "card.img", 20000, 4);
  ASSERT_TRUE(card.put("Nagranie.wav", 30000));
  const std::string before = slurp(card.image());
  struct Case {
    const char* left;
    Bytes sent;
    std::size_t replies;  // bytes of replies the program read before it ended
    bool note;
  };
  const Case cases[] = {
      {"nothing", {}, 0, false},
      {"a buffer write cut after 1000 bytes", bytes(Pkt_buf_wr(96)) + fill(1000), 0, true},
      {"a RAM write cut after 100000 bytes", bytes(Pkt_ram_wr) + fill(100000), 0, true},
      {"a buffer write 5 bytes short", bytes(Pkt_buf_wr(1)) + fill(507), 0, true},
      {"a sector write of the master boot record but its last byte, behind its data",
       bytes(Pkt_buf_wr(1)) + fill(512) + first(Pkt_sec_wr(1, 0, false), 7), 8, true},
      {"three bytes of a sector read", first(Pkt_sec_rd(1, 0, false), 3), 0, true},
      // One byte held: the packet boundary is found only at the last of the eight tries.
      {"one byte of a sector read", first(Pkt_sec_rd(1, 0, false), 1), 0, true},
      {"a buffer read never fetched", bytes(Pkt_buf_rd(96)), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    Vememu emu({"--card", card.image()});
    ASSERT_FALSE(emu.path().empty());
    leave(emu.path(), c.sent, c.replies);
    const std::string ls = bin("vemctl") + " --device " + q(emu.path()) + " ls";
    const Outcome r = run("timeout 60 " + ls);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("Nagranie.wav"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(kNote) != std::string::npos, c.note) << r.output;
    const Outcome again = run("timeout 60 " + ls);
    EXPECT_EQ(again.code, 0) << again.output;
    EXPECT_EQ(again.output.find(kNote), std::string::npos) << again.output;
    EXPECT_TRUE(slurp(card.image()) == before) << "the image changed";
  }
}

// Starts a command and kills it (SIGKILL) after `ms` milliseconds.
void killed_after(const std::string& command, int ms) {
  pid_t pid = -1;
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  ASSERT_EQ(::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

TEST(Revival, AClientKilledDuringAPutOrAGetLeavesARecorderTheNextCommandFindsReady) {
  const std::string dir = fresh_dir("revival_killed");
  ToolVolume card(dir + "card.img", 20000, 4);
  ASSERT_TRUE(card.put("Nagranie.wav", 400000));
  make_pc_file(dir + "nowy.bin", 400000, 3);
  const std::string pc = dir + "pc/";
  std::filesystem::create_directories(pc);
  for (const char* command : {"put", "get"}) {
    for (const int ms : {150, 400, 700, 1000}) {
      SCOPED_TRACE(std::string(command) + " killed after " + std::to_string(ms) + " ms");
      {
        // A paced link: a copy takes over a second, so each kill lands inside it.
        Vememu emu({"--card", card.image(), "--pace", "400000"});
        ASSERT_FALSE(emu.path().empty());
        const std::string vemctl = "exec " + bin("vemctl") + " --device " + q(emu.path()) + " --overwrite ";
        killed_after(
            vemctl + (std::string(command) == "put" ? "put " + q(dir + "nowy.bin") : "get Nagranie.wav " + q(pc)), ms);
        const Outcome r = run("timeout 60 " + bin("vemctl") + " --device " + q(emu.path()) + " ls");
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_NE(r.output.find("Nagranie.wav"), std::string::npos) << r.output;
      }
      card.fsck();  // cuts the volume out of the image for the judge
      EXPECT_EQ(remarks_beyond_lost_clusters(card.image() + ".part"), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace vem::test
