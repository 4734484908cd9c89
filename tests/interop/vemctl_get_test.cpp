// vemctl get as a hostile card, a full or read-only PC disk and a failing link meet it: no name
// on the card chooses a PC path, no byte of it drives the terminal, and the summary and the exit
// code say what is in the PC folder afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "support/fat_image.h"
#include "support/hostile_card.h"
#include "support/mtools.h"
#include "support/pty_emu.h"
#include "support/small_fs.h"
#include "support/tools.h"
#include "support/volume_session.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

// Names directly in the folder, without their path. Thanks to the error code, a folder that cannot
// be opened gives an empty set instead of an exception, and the comparison then shows what is
// missing.
std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out.insert(e.path().filename().string());
  return out;
}

// Control bytes in a program's output other than line ends: what a hostile card could use.
std::string raw_controls(const std::string& output) {
  // Stays empty for clean output, so the tests compare with "" and a failure prints which bytes
  // came through and at what offset.
  std::string out;
  for (std::size_t i = 0; i < output.size(); ++i) {
    // Where char is signed, bytes of UTF-8 names would be negative and count as below 0x20; the
    // cast prevents that.
    const auto b = static_cast<unsigned char>(output[i]);
    if ((b < 0x20 && b != '\n') || b == 0x7F) out += "\\x" + std::to_string(b) + "@" + std::to_string(i) + " ";
  }
  return out;
}

// Gives each test its own card made by make_hostile_card. The map it returns holds the files'
// bytes under the names they have on the card, while the name expected on the PC comes from
// hostile_files().
class VemctlHostileCard : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    card = dir + "card.img";
    data = make_hostile_card(card);
  }
  // The arguments go to the shell as they are, so callers quote patterns and paths themselves.
  Outcome vemctl(const std::string& args) { return run(bin("vemctl") + " --device " + q("emu:" + card) + " " + args); }

  std::string dir, card;
  std::map<std::string, std::string> data;
};

// Each file is copied on its own, once into an empty folder and once beside another file, so that
// a stray write can be traced to one name.
TEST_F(VemctlHostileCard, NoNameOnTheCardChoosesAPcPathIntoAnEmptyFolderOrOneWithFiles) {
  const std::string absolute = "/tmp/vem_hostile_absolute.txt";
  for (const bool with_files : {false, true}) {
    for (const HostileFile& f : hostile_files()) {
      SCOPED_TRACE(f.pc_name + (with_files ? " into a folder with files" : " into an empty folder"));
      // Lies outside the test's folder, where fresh_dir does not reach; a file left from an
      // earlier run would fail the check below.
      fs::remove(absolute);
      const std::string pc = dir + "pc/";
      fs::remove_all(pc);
      fs::create_directories(pc);
      // The exact content expected of the folder: a file too many, too few or under another name
      // fails alike.
      std::set<std::string> want{f.pc_name};
      if (with_files) {
        std::ofstream(pc + "marker.txt") << "x";
        want.insert("marker.txt");
      }
      // Taken after the PC folder exists and before the copy, so that the only possible difference
      // is something the copy wrote one level up.
      const std::set<std::string> around = names_in(dir);
      const Outcome r = vemctl("get " + q(f.pattern) + " " + q(pc));
      EXPECT_EQ(r.code, 0) << r.output;
      EXPECT_NE(r.output.find("1 copied, 0 skipped, 0 failed"), std::string::npos) << r.output;
      EXPECT_EQ(names_in(pc), want);
      EXPECT_TRUE(same_bytes(slurp(pc + f.pc_name), data[f.name]));
      EXPECT_EQ(names_in(dir), around) << "a file was written beside the PC folder";
      EXPECT_FALSE(fs::exists(absolute));
      EXPECT_FALSE(fs::exists(pc + "sub"));
      EXPECT_EQ(raw_controls(r.output), "") << r.output;
    }
  }
}

TEST_F(VemctlHostileCard, TheListingAndTheMessagesShowControlCharactersEscaped) {
  Outcome r = vemctl("ls");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(raw_controls(r.output), "") << r.output;
  // One line for each file on the card. A line feed printed raw from a name would raise the count.
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), static_cast<long>(hostile_files().size()))
      << "a name broke a line: " << r.output;
  // The doubled backslashes stand for the visible text \033 and \a: the escape sequences must
  // appear as characters to read, not as bytes that act.
  EXPECT_NE(r.output.find("$'\\033''[31mred'$'\\033''[0m'$'\\033'']0;owned'$'\\a'"), std::string::npos) << r.output;
  // The name is quoted as ls quotes it, the size column after it.
  EXPECT_NE(r.output.find("'line'$'\\n''break'$'\\r'$'\\b''.txt' /  "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("../../climbed.txt /  "), std::string::npos) << "plain names stay plain: " << r.output;
  // The copy's messages name the files too, and -v shows every status text.
  const std::string pc = dir + "pc/";
  fs::create_directories(pc);
  r = vemctl("-v get '*' " + q(pc));
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(raw_controls(r.output), "") << r.output;
  // On the PC side the control bytes become underscores and the rest of the name stays: the text
  // after ESC, such as [31m, is harmless without it.
  EXPECT_NE(r.output.find("Name changed: _[31mred_[0m_]0;owned_.txt"), std::string::npos) << r.output;
  // The tree copy names the same files in its own notes.
  const std::string tree = dir + "tree/";
  fs::create_directories(tree);
  // With -r the names pass through the notes of the tree copy, so they are checked separately.
  r = vemctl("-v get -r '*' " + q(tree));
  EXPECT_NE(r.output.find("Name changed"), std::string::npos) << r.output;
  EXPECT_EQ(raw_controls(r.output), "") << r.output;
}

TEST_F(VemctlHostileCard, WhatTheDriveSaysOfItselfIsShownEscapedToo) {
  // The model text holds raw ESC and BEL bytes. It reaches vemctl over the tty as the drive's
  // answer, not from the card's directory.
  Vememu emu({"--card", card, "--model",
              "\x1b]0;owned\a"
              "CARD"});
  ASSERT_FALSE(emu.path().empty());
  const Outcome r = run(bin("vemctl") + " --device " + q(emu.path()) + " ident");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(raw_controls(r.output), "") << r.output;
  EXPECT_NE(r.output.find("$'\\033'']0;owned'$'\\a''CARD"), std::string::npos) << r.output;
}

// Case, spaces before the dot, a dot at the end and spaces at the end make no difference to the
// lookup. Whatever spelling was asked for, the PC file gets the name stored on the card.
TEST(VemctlNames, APlainNameFindsWhatTheWindowsLookupFindsForGetAndRm) {
  const std::string dir = fresh_dir("vemctl_get_names");
  ToolVolume image(dir + "card.img", 40000, 4);
  const std::string bytes = make_pc_file(dir + "src.bin", 700, 1);
  ASSERT_TRUE(image.put_file(dir + "src.bin", "README.TXT"));
  for (const std::string name : {"README  .TXT", "readme.txt", "README.TXT", "readme.txt.", "Readme.Txt  "}) {
    const std::string pc = dir + "pc/";
    // Emptied for each spelling, or README.TXT from the one before would stand there and pass the
    // check.
    fs::remove_all(pc);
    fs::create_directories(pc);
    const Outcome r = run(bin("vemctl") + " --device " + q("emu:" + image.image()) + " get " + q(name) + " " + q(pc));
    EXPECT_EQ(r.code, 0) << name << ": " << r.output;
    EXPECT_TRUE(same_bytes(slurp(pc + "README.TXT"), bytes)) << name;
  }
  // DEL finds it by the same rule.
  const Outcome r = run(bin("vemctl") + " --device " + q("emu:" + image.image()) + " rm 'readme  .txt.'");
  // The spelling combines three of the differences at once, lower case, inner spaces and a final
  // dot, and mtools confirms that the entry is gone.
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(image.get("README.TXT")) << "mtools still finds it";
}

// A shell's star passes over names that begin with a dot; the star for recorder paths must not, or
// hidden files would be left behind without notice.
TEST(VemctlNames, AWildcardTakesNamesThatBeginWithADotForGetGetRAndRm) {
  const std::string dir = fresh_dir("vemctl_get_dot_names");
  ToolVolume image(dir + "card.img", 40000, 4);
  const std::string hidden = make_pc_file(dir + "a.bin", 700, 1);
  const std::string plain = make_pc_file(dir + "b.bin", 300, 2);
  const std::string inner = make_pc_file(dir + "c.bin", 900, 3);
  ASSERT_TRUE(image.put_file(dir + "a.bin", ".hidden.txt"));
  ASSERT_TRUE(image.put_file(dir + "b.bin", "Plain file.txt"));
  ASSERT_TRUE(image.mkdir(".config"));
  ASSERT_TRUE(image.put_file(dir + "c.bin", ".config/.inner"));
  const std::string vemctl = bin("vemctl") + " --device " + q("emu:" + image.image());

  const std::string pc = dir + "pc/";
  fs::create_directories(pc);
  Outcome r = run(vemctl + " get '*' " + q(pc));
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(same_bytes(slurp(pc + ".hidden.txt"), hidden)) << r.output;
  EXPECT_TRUE(same_bytes(slurp(pc + "Plain file.txt"), plain)) << r.output;

  const std::string tree = dir + "tree/";
  fs::create_directories(tree);
  // The plain get above is checked for files of the root only; with -r the star must also enter
  // .config and take the dot name inside it.
  r = run(vemctl + " get -r '*' " + q(tree));
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(same_bytes(slurp(tree + ".config/.inner"), inner)) << r.output;

  // The folder is emptied first because rm deletes a directory only when nothing is in it; the
  // star in the next command can then take .config itself.
  r = run(vemctl + " rm '.config/*'");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(image.get(".config/.inner")) << "mtools still finds it";
  r = run(vemctl + " rm '*'");
  EXPECT_EQ(r.code, 0) << r.output;
  for (const char* gone : {".hidden.txt", "Plain file.txt", ".config"})
    EXPECT_EQ(image.sh("mdir " + image.on(gone)).code == 0, false) << gone << ": mtools still finds it";
}

TEST(VemctlNames, ALongNameBeyondWhatTheWindowKeepsIsShownAndCopiedInFull) {
  const std::string dir = fresh_dir("vemctl_names_over_limit");
  ToolVolume image(dir + "card.img", 40000, 4);
  const std::string too_long = make_pc_file(dir + "a.bin", 700, 1);
  make_pc_file(dir + "b.bin", 300, 2);
  ASSERT_TRUE(image.put_file(dir + "a.bin", std::string(100, 'x') + ".wav"));  // 104 characters
  ASSERT_TRUE(image.put_file(dir + "b.bin", std::string(60, 'y') + ".txt"));   // 64: kept whole
  const std::string vemctl = bin("vemctl") + " --device " + q("emu:" + image.image());
  // Counts occurrences, so that a name listed twice fails as well as one that is not listed.
  auto count = [](const std::string& text, const std::string& word) {
    int n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
  };

  const std::string longest = std::string(100, 'x') + ".wav";
  Outcome r = run(vemctl + " ls");
  EXPECT_EQ(r.code, 0) << r.output;
  // The limit of 64 characters must not show here in either form, neither as a message nor as a
  // shortened name.
  EXPECT_EQ(count(r.output, "name longer than 64 characters"), 0) << r.output;
  EXPECT_EQ(count(r.output, longest + " / 700"), 1) << r.output;
  EXPECT_EQ(count(r.output, std::string(60, 'y') + ".txt"), 1) << r.output;

  const std::string pc = dir + "pc/";
  fs::create_directories(pc);
  // Named in full, it is found, and copied under that name.
  r = run(vemctl + " get " + q(longest) + " " + q(pc));
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(names_in(pc), std::set<std::string>{longest}) << r.output;
  EXPECT_TRUE(same_bytes(slurp(pc + longest), too_long));
  // Removed so that the wildcard run has to copy it again; an existing PC file is kept by default,
  // and its old bytes would pass the comparison.
  fs::remove(pc + longest);
  r = run(vemctl + " get '*' " + q(pc));
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(count(r.output, "name longer than 64 characters"), 0) << r.output;
  EXPECT_EQ(names_in(pc), (std::set<std::string>{longest, std::string(60, 'y') + ".txt"})) << r.output;
  EXPECT_TRUE(same_bytes(slurp(pc + longest), too_long));
}

// Two damaged directories, two outcomes: one cannot be opened at all and gives only a reason, the
// other gives the entries that could be read and then the error. Both end with exit code 1.
TEST(VemctlLs, ADirectoryThatCannotBeReadOrIsListedInPartIsToldByTheRecords) {
  const std::string dir = fresh_dir("vemctl_ls_damaged");
  FatImage img(dir + "card.img", 30000);
  img.add(0, {.lba = 63, .sectors = 20000, .sec_per_clus = 1});
  img.root_entries(entries([](DirWriter& w) {
    // Short names are eleven characters padded with spaces, eight for the name and three for the
    // extension. Attribute 0x10 marks a directory; its first cluster, 0xFFF0, lies beyond the
    // volume.
    w.put(short_entry("BADCLUS    ", 0x10, 0xFFF0));
    w.put(short_entry("LOOP       ", 0x10, 10));
  }));
  // Links 10 to 11 first; the next line then overwrites the entry of cluster 11, so the order of
  // the two calls matters.
  img.chain({10, 11});
  img.set_fat(11, 10);  // 10 -> 11 -> 10
  // The dot entries of a real directory: the first points to its own cluster, the second to 0,
  // which stands for the root. INSIDE.TXT is the one file, with a size of 1.
  img.cluster_entries(10, entries([](DirWriter& w) {
                        w.put(short_entry(".          ", 0x10, 10)).put(short_entry("..         ", 0x10, 0));
                        w.put(short_entry("INSIDE  TXT", 0x20, 0, 1));
                      }));
  const std::string vemctl = bin("vemctl") + " --device " + q("emu:" + img.path()) + " ";
  Outcome r = run(vemctl + "ls BADCLUS");
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("cannot read 'BADCLUS': the directory's first cluster lies outside the volume"),
            std::string::npos)
      << r.output;
  // The walk through 10, 11 and back to 10 must end by itself. The listing keeps INSIDE.TXT, found
  // before the loop was noticed.
  r = run(vemctl + "ls LOOP");
  EXPECT_EQ(r.code, 1) << r.output;  // shown as far as it could be read, and failed
  EXPECT_NE(r.output.find("vemctl: LOOP: Bad directory chain!"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("INSIDE.TXT /   1"), std::string::npos) << r.output;
}

// A card filled by mtools together with the expected bytes of its files. Its vemctl method runs
// the program on the image through the in-process emulator; the link test uses only the image and
// starts its own emulator.
struct ToolCard {
  std::string dir;
  std::unique_ptr<ToolVolume> image;
  std::map<std::string, std::string> data;

  explicit ToolCard(const std::string& name)
      : dir(fresh_dir(name)), image(std::make_unique<ToolVolume>(dir + "card.img", 40000, 4)) {}
  void put(const std::string& rec_path, std::size_t size) {
    data[rec_path] = make_pc_file(dir + "src.bin", size, static_cast<unsigned>(data.size() + 1));
    EXPECT_TRUE(image->put_file(dir + "src.bin", rec_path)) << rec_path;
  }
  // The prefix is shell text put before the command; the disk test uses it to run vemctl under the
  // limits of a SmallFs.
  Outcome vemctl(const std::string& args, const std::string& prefix = "") const {
    return run(prefix + bin("vemctl") + " --device " + q("emu:" + image->image()) + " " + args);
  }
};

TEST(VemctlGetFaults, ALinkThatGoesDownNamesTheIncompleteFilesAndTheFilesNotAttempted) {
  ToolCard card("vemctl_get_link");
  card.put("Ab1.bin", 3000);   // clusters 1-2 of the first chunk of 24
  // 60000 bytes need 30 clusters of 2048. Two of the 24 in the first chunk belong to Ab1.bin,
  // which leaves 22 here and 8 for the second chunk.
  card.put("Bc2.bin", 60000);  // 22 clusters in the first chunk, 8 in the second
  card.put("Cd3.bin", 3000);   // in the second
  ASSERT_TRUE(card.image->mkdir("SUB"));
  card.put("SUB/Late.txt", 100);
  // The sector requests before the copy are the mount's (the files go to the copy as listed, with
  // no click); the copy's second chunk fails.
  std::uint32_t mount = 0;
  {
    // A mount through the same code measures how many requests it takes, so the test needs no
    // fixed number. The inner block ends the session before the emulator gets the image.
    VolumeSession vs(card.image->image());
    ASSERT_TRUE(vs.mount());
    mount = vs.recorder().sector_requests();
  }
  const std::string pc = card.dir + "pc/";
  fs::create_directories(pc);
  // The first request after the mount brings the first chunk, and the second one, at mount + 2,
  // meets the broken link.
  Vememu emu({"--card", card.image->image(), "--disconnect-at", std::to_string(mount + 2)});
  ASSERT_FALSE(emu.path().empty());
  const Outcome r =
      run(bin("vemctl") + " --device " + q(emu.path()) + " get '*.bin' SUB/Late.txt " + q(pc) + " </dev/null");
  EXPECT_EQ(r.code, 1) << r.output;
  for (const char* name : {"Bc2.bin", "Cd3.bin"})
    EXPECT_NE(r.output.find(std::string(name) + ": incomplete, kept as " + pc + name +
                            ".incomplete: the recorder stopped answering"),
              std::string::npos)
        << r.output;
  EXPECT_NE(r.output.find("SUB/Late.txt: not attempted: the copy stopped"), std::string::npos) << r.output;
  // The four files are all accounted for: one whole, two cut off, one never begun. The last is
  // kept apart from the failures.
  EXPECT_NE(r.output.find("1 copied, 0 skipped, 2 failed, 1 not attempted"), std::string::npos) << r.output;
  EXPECT_EQ(names_in(pc), (std::set<std::string>{"Ab1.bin", "Bc2.bin.incomplete", "Cd3.bin.incomplete"}));
  EXPECT_TRUE(same_bytes(slurp(pc + "Ab1.bin"), card.data["Ab1.bin"]));
  // The part kept is exactly what the first chunk brought: 22 x 2048 = 45056 bytes.
  EXPECT_TRUE(same_bytes(slurp(pc + "Bc2.bin.incomplete"), card.data["Bc2.bin"].substr(0, 22 * 2048)));
}

// Three folders that cannot take the copy, each reported with the system's own reason.
TEST(VemctlGetFaults, AFullReadOnlyOrMissingPcFolderIsNamedWithItsReason) {
  ToolCard card("vemctl_get_disk");
  card.put("Big.bin", 300000);
  card.put("Small.bin", 3000);
  {
    // 128 x 1024 is 131072 bytes: too little for the 300000 of Big.bin, plenty for the 3000 of
    // Small.bin, which comes second and must still be tried.
    SmallFs full("vemctl_get_full", 128 * 1024);
    const Outcome r = card.vemctl("get Big.bin Small.bin " + q(full.dir()), full.shell_prefix());
    EXPECT_EQ(r.code, 1) << r.output;
    // A real small filesystem runs out of space; where none could be mounted, the limit comes with
    // the shell prefix and the system words the error differently.
    const std::string cause = full.mounted() ? "No space left on device" : "File too large";
    EXPECT_NE(r.output.find("Big.bin: failed: cannot write the PC file: " + cause), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("1 copied, 0 skipped, 1 failed"), std::string::npos) << r.output;
    // After a failed write nothing of Big.bin stays, not even under an .incomplete name, unlike a
    // copy cut short by the recorder.
    EXPECT_EQ(names_in(full.dir()), std::set<std::string>{"Small.bin"});
  }
  SmallFs read_only("vemctl_get_ro", 128 * 1024, true);
  // Runs only where the filesystem could be mounted; otherwise this part is passed over and the
  // rest of the test still counts.
  if (read_only.mounted()) {
    const Outcome r = card.vemctl("get Small.bin " + q(read_only.dir()));
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find(read_only.dir() + ": Read-only file system"), std::string::npos) << r.output;
  }
  const Outcome r = card.vemctl("get Small.bin " + q(card.dir + "no/such/folder"));
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find(card.dir + "no/such/folder: No such file or directory"), std::string::npos) << r.output;
  // Looks at the first missing level, so that a partly created path would be noticed too.
  EXPECT_FALSE(fs::exists(card.dir + "no"));
}

// The order of the two runs matters: the first leaves a good out.wav, and the refused second one
// is given the same path to show that it does not touch it.
TEST(VemctlWav, TheLengthGivenIsCopiedExactlyOrRefusedWithNothingWritten) {
  const std::string dir = fresh_dir("vemctl_wav_length");
  const std::string pcm = dir + "in.pcm", wav = dir + "out.wav";
  const std::string samples = make_pc_file(pcm, 1000000, 7);
  Outcome r = run(bin("vemctl") + " wav make " + q(pcm) + " " + q(wav) + " --length 100");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("144 bytes written to " + wav), std::string::npos) << r.output;
  const std::string f = slurp(wav);
  // Must stop the test on a wrong size, as substr(44) throws when the file is shorter than that.
  // The 144 bytes are a header of 44 and the 100 asked for.
  ASSERT_EQ(f.size(), 144u);
  EXPECT_EQ(f.substr(44), samples.substr(0, 100));
  // Five times what the input holds. The request is refused as a whole, not cut down to the
  // 1000000 bytes there are.
  r = run(bin("vemctl") + " wav make " + q(pcm) + " " + q(wav) + " --length 5000000");
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("length 5000000 is more than the PCM file holds (1000000 bytes): nothing written"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(slurp(wav), f) << "the earlier file was touched";
  // What the header says, an independent reader reads.
  r = run("soxi -s " + q(wav));
  ASSERT_EQ(r.code, 0) << r.output;
  // soxi counts samples per channel: two channels of two bytes make four bytes each, and 100 / 4 =
  // 25.
  EXPECT_EQ(r.output, "25\n");  // 100 bytes of 16-bit stereo
}

}  // namespace
}  // namespace vem::test
