// The progress line of long commands: on a terminal one line, redrawn in place, that names the
// file and tells its bytes, the rate and the time left, and is gone before the summary; nothing
// of it without a terminal or with --quiet. vemctl runs on a pseudo-terminal against a paced
// vememu, so that a copy lasts long enough to be measured.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "support/pty_emu.h"
#include "support/terminal.h"
#include "support/tools.h"

namespace vem::test {
namespace {

constexpr const char* kErase = "\r\033[K";

// What the terminal showed after the last erase of the progress line.
std::string after_last_erase(const std::string& shown) {
  const auto at = shown.rfind(kErase);
  return at == std::string::npos ? shown : shown.substr(at + std::string(kErase).size());
}

TEST(VemctlProgress, OneLineOnATerminalNamesTheFileItsBytesTheRateAndTheTimeLeft) {
  const std::string dir = fresh_dir("vemctl_progress");
  Vememu emu({"--card", dir + "card.img", "--card-sectors", "100000", "--pace", "400000"});
  ASSERT_FALSE(emu.path().empty());
  const std::string vemctl = "timeout 60 " + bin("vemctl") + " --device " + q(emu.path()) + " --yes ";
  ASSERT_EQ(run(vemctl + "mkpart --size-mb 40").code, 0);
  const std::string data = make_pc_file(dir + "Nagranie z koncertu.wav", 600000, 3);
  ASSERT_EQ(run("mkdir -p " + q(dir + "back")).code, 0);

  const struct {
    std::string what, args;
  } cases[] = {
      {"put", "put " + q(dir + "Nagranie z koncertu.wav")},
      {"get", "get 'Nagranie z koncertu.wav' " + q(dir + "back")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome r = run_on_terminal(vemctl + c.args);
    SCOPED_TRACE(r.output);
    ASSERT_EQ(r.code, 0);
    // Drawn in place, more than once, with the file's name, its size and a rate and time left.
    EXPECT_GE(count_of(r.output, std::string(kErase) + "Nagranie z koncertu.wav  "), 2u);
    EXPECT_TRUE(std::regex_search(r.output, std::regex("Nagranie z koncertu\\.wav  [0-9.]+ kB of 600\\.0 kB  "
                                                       "[0-9.]+ kB/s  0:0[0-9] left")));
    EXPECT_NE(r.output.find("600.0 kB of 600.0 kB"), std::string::npos);
    // Erased at the end: the summary, with the bytes and the time, stands alone on its line.
    EXPECT_TRUE(std::regex_search(after_last_erase(r.output),
                                  std::regex("^1 copied, 0 skipped, 0 failed, 600000 bytes in [0-9.]+ s\r?\n$")));
  }
  EXPECT_EQ(slurp(dir + "back/Nagranie z koncertu.wav"), data);

  // --quiet, and a stderr that is not a terminal, have no line at all.
  for (const std::string& how : {std::string("--quiet get -- 'Nagranie z koncertu.wav' ") + q(dir + "back"),
                                 "get --overwrite 'Nagranie z koncertu.wav' " + q(dir + "back") + " 2>&1 | cat"}) {
    SCOPED_TRACE(how);
    const Outcome r = run_on_terminal(vemctl + "--overwrite " + how);
    SCOPED_TRACE(r.output);
    EXPECT_EQ(r.output.find("\033[K"), std::string::npos);
    EXPECT_EQ(r.output.find(" of 600.0 kB"), std::string::npos);
    EXPECT_NE(r.output.find("1 copied, 0 skipped, 0 failed, 600000 bytes in"), std::string::npos);
  }
}

// Ctrl-C while a long file comes in is ABORT: the copy ends at its next chunk and keeps what came
// as incomplete; the command says it was interrupted and ends with 130.
TEST(VemctlProgress, CtrlCInsideAFileKeepsWhatCameAsIncomplete) {
  const std::string dir = fresh_dir("vemctl_ctrl_c");
  Vememu emu({"--card", dir + "card.img", "--card-sectors", "100000", "--pace", "400000"});
  ASSERT_FALSE(emu.path().empty());
  const std::string vemctl = "timeout 60 " + bin("vemctl") + " --device " + q(emu.path()) + " --yes ";
  ASSERT_EQ(run(vemctl + "mkpart --size-mb 40").code, 0);
  const std::string data = make_pc_file(dir + "Long.wav", 1200000, 4);
  ASSERT_EQ(run(vemctl + "put " + q(dir + "Long.wav")).code, 0);
  ASSERT_EQ(run("mkdir -p " + q(dir + "pc")).code, 0);
  // Half a second after the PC file was begun: a sixth of it or so has come.
  const Outcome r = run(vemctl + "get Long.wav " + q(dir + "pc") + " 2>&1 & p=$!; for i in $(seq 600); do " +
                        "ls " + q(dir + "pc") + " | grep -q part && break; sleep 0.05; done; sleep 0.5; " +
                        "kill -INT $p; wait $p");
  EXPECT_EQ(r.code, 130) << r.output;
  EXPECT_NE(r.output.find("Long.wav: incomplete, kept as"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("interrupted"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(dir + "pc/Long.wav"));
  const std::string kept = slurp(dir + "pc/Long.wav.incomplete");
  EXPECT_GT(kept.size(), 0u);
  // Told as the interruption it was, and the summary counts the bytes that were kept.
  EXPECT_EQ(r.output.find("ABORT pressed"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(": interrupted\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("0 copied, 0 skipped, 1 failed, " + std::to_string(kept.size()) + " bytes in"), std::string::npos)
      << r.output;
  EXPECT_LT(kept.size(), data.size());
  EXPECT_TRUE(same_bytes(kept, data.substr(0, kept.size())));
  // The recorder is ready for the next command at once.
  const Outcome ls = run(vemctl + "ls");
  EXPECT_EQ(ls.code, 0) << ls.output;
  EXPECT_NE(ls.output.find("Long.wav"), std::string::npos) << ls.output;
}

}  // namespace
}  // namespace vem::test
