// vemctl speaks the language the locale chooses: English, or Polish from the catalogue of the
// build, its own messages and the recorder's texts alike; a script's LC_ALL=C keeps it English.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/mtools.h"
#include "support/tools.h"

namespace vem::test {
namespace {

constexpr const char* kPolish = "LANGUAGE=pl LC_ALL=C.UTF-8";
constexpr const char* kEnglish = "LANGUAGE= LC_ALL=C.UTF-8";
constexpr const char* kScript = "LANGUAGE=pl LC_ALL=C";  // gettext leaves the C locale untranslated

struct Case {
  const char* what;
  std::string args;
  std::string polish, english;
};

TEST(VemctlLanguage, TheLocaleChoosesTheLanguageOfEveryMessage) {
  const std::string dir = fresh_dir("vemctl_language");
  ToolVolume card(dir + "card.img", 40000, 4);
  ASSERT_TRUE(card.mkdir("Stare"));
  ASSERT_TRUE(card.put("Plik.bin", 100));
  make_pc_file(dir + "Plik.bin", 100, 1);
  make_pc_file(dir + "Nowy.bin", 200, 2);
  std::filesystem::create_directories(dir + "tree/Plik.bin");  // a PC folder named as the card's file
  make_pc_file(dir + "tree/Plik.bin/w.txt", 10, 3);
  const std::string device = "--device " + q("emu:" + card.image()) + " ";
  const std::string small = dir + "small.img";  // a drive too small for any partition
  ASSERT_EQ(run("truncate -s " + std::to_string(32768 * 512) + " " + q(small)).code, 0);
  const Case cases[] = {
      {"a refusal of the line", "--bogus", "nieznana opcja '--bogus'", "unknown option '--bogus'"},
      {"a path that is not there", device + "ls Nic", "nie ma katalogu 'Nic'", "no directory 'Nic'"},
      {"the recorder's message box", device + "mkdir Stare", "Stare istnieje !", "Stare exists!"},
      {"the recorder's question, answered for a script", device + "put " + q(dir + "Plik.bin"),
       "Plik.bin istnieje, NADPISAĆ ? -> pominięto", "Plik.bin exists. OVERWRITE? -> skipped"},
      // Each language's copy gets a name of its own, so that each one copies.
      {"a summary", device + "--rename put " + q(dir + "Nowy.bin"), "skopiowane: 1, pominięte: 0, nieudane: 0",
       "1 copied, 0 skipped, 0 failed"},
      {"a note of the tree copy, after the place it is about", device + "put -r " + q(dir + "tree/Plik.bin"),
       "Plik.bin: istnieje jako zbiór, nie katalog", "Plik.bin: exists as a file, not a directory"},
      {"a reason of the drives", "--device " + q("emu:" + small) + " --yes mkpart",
       "brak miejsca na nową partycję na pcc: napęd jest za mały",
       "no room for a new partition on pcc: the drive is too small"},
      {"the help, English in every language", "--help", "Usage: vemctl [OPTION]...", "Usage: vemctl [OPTION]..."},
  };
  for (const char* locale : {kPolish, kEnglish, kScript}) {
    for (const Case& c : cases) {
      const Outcome o = run(std::string("env ") + locale + " VEM_LOCALEDIR=" + q(VEM_LOCALE_DIR) + " " + bin("vemctl") +
                            " " + c.args + " 2>&1");
      const std::string& want = locale == kPolish ? c.polish : c.english;
      EXPECT_NE(o.output.find(want), std::string::npos) << c.what << " (" << locale << ")\n" << o.output;
    }
  }
  // The folder's log in the same words: a drive without a partition table, served raw for a moment.
  const std::string mnt = dir + "mnt";
  std::filesystem::create_directories(mnt);
  for (const char* locale : {kPolish, kEnglish}) {
    const Outcome o = run(std::string("env ") + locale + " VEM_LOCALEDIR=" + q(VEM_LOCALE_DIR) + " timeout 3 " +
                          bin("vemctl") + " --device " + q("emu:" + small) + " mount --raw --foreground " + q(mnt) +
                          " 2>&1");
    const std::string want = locale == kPolish ? "sektor 0 karty nie zawiera tablicy partycji"
                                               : "sector 0 of the card holds no partition table";
    EXPECT_NE(o.output.find(want), std::string::npos) << locale << "\n" << o.output;
  }
}

}  // namespace
}  // namespace vem::test
