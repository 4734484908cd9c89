// The "file exists" question on a terminal: the choices the flags name, one key each, Return
// skips; "for all" answers the rest of the run, cancel stops it. vemctl runs on a
// pseudo-terminal, the volume is judged by mtools.

#include <gtest/gtest.h>

#include <string>

#include "support/mtools.h"
#include "support/terminal.h"
#include "support/tools.h"

namespace vem::test {
namespace {

TEST(VemctlQuestion, EachKeyDoesWhatItsFlagDoes) {
  struct Case {
    std::string name, typed;
    std::size_t questions;
    bool x1_replaced, x2_replaced;
    std::size_t files;  // on the recorder afterwards
  };
  const Case cases[] = {
      {"Return skips", "\n\n", 2, false, false, 3},
      {"skip", "s\ns\n", 2, false, false, 3},
      {"overwrite this one", "o\ns\n", 2, true, false, 3},
      {"overwrite all", "O\n", 1, true, true, 3},
      {"rename this one", "r\n\n", 2, false, false, 4},
      {"rename all", "R\n", 1, false, false, 5},
      {"skip all", "S\n", 1, false, false, 3},
      {"a key it does not know asks again", "x\no\n\n", 3, true, false, 3},
      {"cancel stops the run", "c\n", 1, false, false, 2},
      {"one key each, no Return", "os", 2, true, false, 3},
      {"one key, no Return, answers at once", "O", 1, true, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = fresh_dir("vemctl_question");
    ToolVolume v(dir + "card.img", 20000, 4);
    ASSERT_TRUE(v.put("X1.TXT", 300) && v.put("X2.TXT", 400));
    const std::string old1 = *v.get("X1.TXT"), old2 = *v.get("X2.TXT");
    const std::string new1 = make_pc_file(dir + "X1.TXT", 1000, 1), new2 = make_pc_file(dir + "X2.TXT", 2000, 2);
    make_pc_file(dir + "X3.TXT", 3000, 3);
    // Bounded: a key the question does not take as an answer would leave it waiting.
    const Outcome r = run_on_terminal("timeout --foreground 60 " + bin("vemctl") + " --device " + q("emu:" + v.image()) + " put " +
                                          q(dir + "X1.TXT") + " " + q(dir + "X2.TXT") + " " + q(dir + "X3.TXT"),
                                      c.typed);
    SCOPED_TRACE(r.output);
    EXPECT_EQ(count_of(r.output, "[o]verwrite, [r]ename, [s]kip (default)"), c.questions);
    EXPECT_EQ(*v.get("X1.TXT"), c.x1_replaced ? new1 : old1);
    EXPECT_EQ(*v.get("X2.TXT"), c.x2_replaced ? new2 : old2);
    EXPECT_EQ(v.expected_items("").size(), c.files);
    EXPECT_TRUE(ToolVolume::clean(v.fsck()));
  }
}

// get asks the same question of a PC file that exists, and takes the same keys.
TEST(VemctlQuestion, GetTakesTheSameKeys) {
  struct Case {
    std::string typed;
    bool replaced;
    std::size_t pc_files;
  };
  const Case cases[] = {{"\n", false, 1}, {"o\n", true, 1}, {"r\n", false, 2}, {"c\n", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string dir = fresh_dir("vemctl_question_get");
    ToolVolume v(dir + "card.img", 20000, 4);
    ASSERT_TRUE(v.put("X1.TXT", 300));
    const std::string pc = dir + "pc/";
    ASSERT_EQ(run("mkdir -p " + q(pc)).code, 0);
    const std::string old = make_pc_file(pc + "X1.TXT", 1000, 1);
    const Outcome r =
        run_on_terminal(bin("vemctl") + " --device " + q("emu:" + v.image()) + " get X1.TXT " + q(pc), c.typed);
    SCOPED_TRACE(r.output);
    EXPECT_EQ(count_of(r.output, "[o]verwrite, [r]ename, [s]kip (default)"), 1u);
    EXPECT_EQ(slurp(pc + "X1.TXT"), c.replaced ? *v.get("X1.TXT") : old);
    EXPECT_EQ(run("ls " + q(pc) + " | wc -l").output, std::to_string(c.pc_files) + "\n");
  }
}

// Without a terminal nobody is asked: the file is skipped, and the flags are named.
TEST(VemctlQuestion, WithoutATerminalTheFileIsSkipped) {
  const std::string dir = fresh_dir("vemctl_question_pipe");
  ToolVolume v(dir + "card.img", 20000, 4);
  ASSERT_TRUE(v.put("X1.TXT", 300));
  const std::string old1 = *v.get("X1.TXT");
  make_pc_file(dir + "X1.TXT", 1000, 1);
  const Outcome r =
      run(bin("vemctl") + " --device " + q("emu:" + v.image()) + " put " + q(dir + "X1.TXT") + " </dev/null 2>&1");
  EXPECT_NE(r.output.find("-> skipped (not a terminal; answer with --overwrite, --rename or --skip)"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(*v.get("X1.TXT"), old1);
}

}  // namespace
}  // namespace vem::test
