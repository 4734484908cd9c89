// vemctl on words and paths it cannot use: a clear message and an exit code, never an abort.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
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
      {"", 2, "Usage: vemctl"},
      {"--bogus", 2, "unknown option '--bogus'"},
      {"ls --bogus", 2, "unknown option '--bogus'"},
      {"ls -lx", 2, "unknown option '-lx'"},
      {"-r get a b", 2, "an option of a command: put it after the command"},
      {"--verify=yes ls", 2, "option '--verify' takes no value"},
      {"ls --device", 2, "option '--device' needs a value"},
      {"nosuch", 2, "unknown command 'nosuch'"},
      {"get -- -r pc", 2, "'-r' reads as an option of get"},
      {"ident hdd1", 2, "ident takes no argument: 'hdd1' (a drive is --drive hdd1)"},
      {"df extra", 2, "df takes no argument: 'extra'"},
      {"status --drain x", 2, "status takes no argument: 'x'"},
      // Options after the command, in any case, with '=': the device is what is tried.
      {"ls --drive=HDD2 --device=/no/such/tty", 1, "cannot open /no/such/tty"},
      {"--drive Hdd1 ls -- --device /no/such/tty", 1, "cannot open ftdi:"},
      {"--drive hdd ls", 2, "--drive takes pcc"},
      {"--drive hdd10 ls", 2, "--drive takes pcc"},
      {"demo " + q(too_long), 1, "cannot make the demo recordings"},
      // A device that cannot be opened: status still lists the FTDI devices it can see.
      {"--device /no/such/tty status", 1, "FTDI devices"},
      {"--device /no/such/tty ident", 1, "cannot open /no/such/tty"},
  };
  for (const Case& c : cases) {
    const Outcome o = run("env -u VEM_DEVICE " + bin("vemctl") + " " + c.args + " 2>&1");
    EXPECT_EQ(o.code, c.code) << c.args << "\n" << o.output;
    EXPECT_NE(o.output.find(c.says), std::string::npos) << c.args << "\n" << o.output;
    EXPECT_EQ(o.output.find("terminate"), std::string::npos) << c.args << "\n" << o.output;
  }
}

// --help and --version say what they say on stdout and end well; a refusal leaves stdout empty.
TEST(VemctlUsage, HelpAndVersionGoToStdoutRefusalsToStderr) {
  const Case cases[] = {
      {"--help", 0, "--drive D"},
      {"ls -h", 0, "ls [-l]"},
      {"--version", 0, "vemctl " VEM_VERSION},
      {"get --version", 0, "vemctl " VEM_VERSION},
  };
  for (const Case& c : cases) {
    const Outcome o = run("(" + bin("vemctl") + " " + c.args + " 2>/dev/null)");
    EXPECT_EQ(o.code, c.code) << c.args << "\n" << o.output;
    EXPECT_NE(o.output.find(c.says), std::string::npos) << c.args << "\n" << o.output;
  }
  for (const std::string args : {"", "--bogus", "ls --bogus"}) {
    const Outcome o = run("(" + bin("vemctl") + " " + args + " 2>/dev/null)");
    EXPECT_EQ(o.code, 2) << args;
    EXPECT_EQ(o.output, "") << args;
  }
}

// The emulator reads its line the same way: every word an option, values after a blank or '='.
TEST(VemctlUsage, TheEmulatorRefusesWordsItDoesNotTake) {
  const Case cases[] = {
      {"--version", 0, "vememu " VEM_VERSION},
      {"-h", 0, "--card IMG"},
      {"card.img", 2, "unexpected argument 'card.img'"},
      {"--bogus 1", 2, "unknown option '--bogus'"},
      {"--chunk=x", 2, "not a number: x"},
      {"--once -- --silent", 2, "unexpected argument '--'"},
      {"--model=X", 2, "--model needs a --card or --disk before it"},
      {"--bad-sectors 1-2", 2, "--bad-sectors needs a --card or --disk before it"},
      {"--card c.img --bad-sectors 9-5", 2, "--bad-sectors: not FIRST-LAST[,FIRST-LAST...]: 9-5"},
  };
  for (const Case& c : cases) {
    const Outcome o = run(bin("vememu") + " " + c.args + " 2>&1 </dev/null");
    EXPECT_EQ(o.code, c.code) << c.args << "\n" << o.output;
    EXPECT_NE(o.output.find(c.says), std::string::npos) << c.args << "\n" << o.output;
  }
}

// A card whose table holds one entry (or none): why nothing mounted is the mount's own reason,
// not one guessed from the texts left on the window.
TEST(VemctlUsage, SaysWhyNoVolumeMounted) {
  const std::string dir = fresh_dir("vemctl_no_volume");
  auto card = [&](const std::string& name, std::uint32_t lba, std::uint32_t sectors) {
    std::string image(2 * 1024 * 1024, '\0');
    const std::size_t e = 446;
    for (int i = 0; i < 4; ++i) {
      image[e + 8 + i] = static_cast<char>(lba >> (8 * i));
      image[e + 12 + i] = static_cast<char>(sectors >> (8 * i));
    }
    image[e + 4] = 0x0E;
    image[510] = static_cast<char>(0x55);
    image[511] = static_cast<char>(0xAA);
    std::ofstream(dir + name, std::ios::binary) << image;
    return q("emu:" + dir + name);
  };
  const Case cases[] = {
      {"--device " + card("empty.img", 0, 0) + " ls", 1,
       "no volume mounted on pcc: empty partition entry (0 kB PS:00000000"},
      {"--device " + card("beyond.img", 0x100000, 2048) + " ls", 1,
       "no volume mounted on pcc: The partition lies beyond the end of the drive!"},
  };
  for (const Case& c : cases) {
    const Outcome o = run(bin("vemctl") + " " + c.args + " 2>&1 </dev/null");
    EXPECT_EQ(o.code, c.code) << c.args << "\n" << o.output;
    EXPECT_NE(o.output.find(c.says), std::string::npos) << c.args << "\n" << o.output;
  }
}

}  // namespace
}  // namespace vem::test
