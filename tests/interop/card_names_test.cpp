// Names on cards that other systems wrote, through the command line: every entry listed, whatever
// byte its alias begins with.

#include <gtest/gtest.h>

#include "support/mtools.h"
#include "support/tools.h"

namespace vem::test {
namespace {

TEST(CardNames, VemctlLsListsFilesWhoseAliasBeginsWithAHighByte) {
  const std::string dir = fresh_dir("card_names_high_byte");
  ToolVolume vol(dir + "card.img", 40000, 4);
  vol.use_codepage(1250);  // "Ś" is 0x8C in the aliases
  ASSERT_TRUE(vol.put("Świąteczny ślub.wav", 3));
  ASSERT_TRUE(vol.put("ŚLUB.WAV", 2));
  ASSERT_TRUE(vol.put("Inny plik.txt", 1));
  const Outcome r = run(bin("vemctl") + " --device " + q("emu:" + vol.image()) + " ls");
  ASSERT_EQ(r.code, 0) << r.output;
  for (const char* name : {"Świąteczny ślub.wav", "ŚLUB", "Inny plik.txt"})
    EXPECT_NE(r.output.find(name), std::string::npos) << name << " in\n" << r.output;
}

}  // namespace
}  // namespace vem::test
