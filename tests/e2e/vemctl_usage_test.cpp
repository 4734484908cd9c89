// vemctl on words and paths it cannot use: a clear message and an exit code, never an abort.

#include <gtest/gtest.h>

#include <string>

#include "support/tools.h"

namespace vem::test {
namespace {

struct Case {
  std::string args;
  int code;
  std::string says;
};

TEST(VemctlUsage, RefusesWhatItCannotUseWithAMessageAndAnExitCode) {
  const std::string too_long = "/tmp/" + std::string(300, 'x');
  const Case cases[] = {
      {"--drive hdd9 ls", 2, "--drive takes pcc, hdd1, hdd2, hdd3 or hdd4"},
      {"--drive hdd ls", 2, "--drive takes pcc"},
      {"--drive hdd10 ls", 2, "--drive takes pcc"},
      {"demo " + q(too_long), 1, "cannot make the demo recordings"},
      // A device that cannot be opened: status still lists the FTDI devices it can see.
      {"--device /no/such/tty status", 1, "FTDI devices"},
      {"--device /no/such/tty ident", 1, "cannot open /no/such/tty"},
  };
  for (const Case& c : cases) {
    const Outcome o = run(bin("vemctl") + " " + c.args + " 2>&1");
    EXPECT_EQ(o.code, c.code) << c.args << "\n" << o.output;
    EXPECT_NE(o.output.find(c.says), std::string::npos) << c.args << "\n" << o.output;
    EXPECT_EQ(o.output.find("terminate"), std::string::npos) << c.args << "\n" << o.output;
  }
}

}  // namespace
}  // namespace vem::test
