// vemctl get, put, rm and mkdir: the same clicks as the window, over the tty backend to vememu
// and over the in-process emulator; the volume judged by fsck.fat and mtools afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "support/mtools.h"
#include "support/pty_emu.h"
#include "support/tools.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

// A scratch folder with one FAT card image in it, and the bytes of each file put on that card.
// Tests fill the image with mtools, run vemctl on it as a separate program, then read the PC
// folder or the image again and compare with data, so vemctl is never its own judge.
struct Volume {
  // Stays declared before image: members are built in declaration order, and the image path is
  // made from dir.
  std::string dir;
  std::unique_ptr<ToolVolume> image;
  std::map<std::string, std::string> data;  // recorder path -> bytes

  // The last argument 4 is the sectors per cluster, so a cluster is 2048 bytes; the sizes chosen
  // in the tests rest on that.
  explicit Volume(const std::string& name)
      : dir(fresh_dir(name)), image(std::make_unique<ToolVolume>(dir + "card.img", 40000, 4)) {}
  // Every call overwrites the same src.bin, so only data keeps the bytes of earlier files. The
  // last argument of make_pc_file is the map size before the new entry goes in, plus one: 1 for
  // the first file, 2 for the second, which lets a mixed-up copy show.
  void put(const std::string& rec_path, std::size_t size) {
    data[rec_path] = make_pc_file(dir + "src.bin", size, static_cast<unsigned>(data.size() + 1));
    EXPECT_TRUE(image->put_file(dir + "src.bin", rec_path)) << rec_path;
  }
  // The device option for the in-process emulator. It ends in a space, so a flag or a subcommand
  // can be appended to it directly.
  std::string emu() const { return "--device " + q("emu:" + image->image()) + " "; }
};

// Five files are on the card and the command covers them all, yet four are copied: the empty one
// is reported by name and counted neither as skipped nor as failed.
TEST(VemctlGet, TakesEveryFileOfADirectoryByWildcardOverTheTtyBackend) {
  Volume v("vemctl_get_tty");
  ASSERT_TRUE(v.image->mkdir("NAGRANIA"));
  v.put("NAGRANIA/Nagranie 1.wav", 200000);
  // 4097 bytes are two clusters of 2048 and one byte more, so the last cluster must be cut to a
  // single byte.
  v.put("NAGRANIA/Zażółć gęślą.pcm", 4097);
  v.put("NAGRANIA/Krótki.txt", 1);
  v.put("README.TXT", 700);
  v.put("NAGRANIA/Pusty.txt", 0);
  const std::string pc = v.dir + "pc/";
  fs::create_directories(pc);  // an empty folder: no file to choose in Open Files
  Vememu emu({"--card", v.image->image()});
  ASSERT_FALSE(emu.path().empty());
  // The pattern stands in single quotes so that the shell hands the star to vemctl. README.TXT is
  // asked for in lower case and must still arrive under the card's own spelling.
  const Outcome r = run(bin("vemctl") + " --device " + q(emu.path()) + " get 'NAGRANIA/*' readme.txt " + q(pc));
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("4 copied, 0 skipped, 0 failed"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Pusty.txt: empty, no PC file made"), std::string::npos) << r.output;
  EXPECT_TRUE(same_bytes(slurp(pc + "Nagranie 1.wav"), v.data["NAGRANIA/Nagranie 1.wav"]));
  EXPECT_TRUE(same_bytes(slurp(pc + "Zażółć gęślą.pcm"), v.data["NAGRANIA/Zażółć gęślą.pcm"]));
  EXPECT_TRUE(same_bytes(slurp(pc + "Krótki.txt"), v.data["NAGRANIA/Krótki.txt"]));
  EXPECT_TRUE(same_bytes(slurp(pc + "README.TXT"), v.data["README.TXT"]));
  // Counting the folder's entries catches what the comparisons above cannot: a Pusty.txt made
  // after all, or any leftover file.
  EXPECT_EQ(std::distance(fs::directory_iterator(pc), fs::directory_iterator()), 4);
}

// Each case runs the same get against a PC file holding "old". No flag must act as --skip does
// when standard input is /dev/null, and a kept file is no error: the exit code stays 0 throughout.
TEST(VemctlGet, AnExistingPcFileIsKeptReplacedOrJoinedByARenamedCopyAsTheFlagSays) {
  struct Case {
    std::string flag;
    std::string song;   // what Song.wav holds afterwards ("old" or the recorder's bytes)
    bool renamed_copy;  // SongB.wav holds the recorder's bytes
    std::string summary;
  };
  Volume v("vemctl_get_flags");
  v.put("Song.wav", 3000);
  const std::string pc = v.dir + "pc/", rec = v.data["Song.wav"];
  const std::vector<Case> cases = {{"", "old", false, "0 copied, 1 skipped, 0 failed"},
                                   {"--skip", "old", false, "0 copied, 1 skipped, 0 failed"},
                                   {"--overwrite", rec, false, "1 copied, 0 skipped, 0 failed"},
                                   {"--rename", "old", true, "1 copied, 0 skipped, 0 failed"}};
  for (const Case& c : cases) {
    // The folder is made anew for each case, or a SongB.wav or a replaced Song.wav from one case
    // would decide the next.
    fs::remove_all(pc);
    fs::create_directories(pc);
    // The temporary stream is closed at the end of this statement, so the three bytes are on the
    // disk before vemctl starts.
    std::ofstream(pc + "Song.wav") << "old";
    const Outcome r = run(bin("vemctl") + " " + v.emu() + c.flag + " get song.wav " + q(pc) + " </dev/null");
    EXPECT_EQ(r.code, 0) << c.flag << r.output;
    EXPECT_NE(r.output.find(c.summary), std::string::npos) << c.flag << r.output;
    EXPECT_TRUE(same_bytes(slurp(pc + "Song.wav"), c.song)) << c.flag;
    // Checked in both directions: the copy must be there with --rename and must not be there with
    // the other flags.
    EXPECT_EQ(fs::exists(pc + "SongB.wav"), c.renamed_copy) << c.flag;
    if (c.renamed_copy) {
      EXPECT_TRUE(same_bytes(slurp(pc + "SongB.wav"), rec));
    }
  }
}

TEST(VemctlGet, AnIncompleteOrMissingFileMakesTheExitCodeNonZero) {
  Volume v("vemctl_get_fail");
  v.put("Cut.bin", 5000);  // three clusters of 2048 bytes
  v.put("Whole.bin", 100);
  // 5000 bytes take 2048 + 2048 + 904, hence three clusters. The size is asserted because the next
  // step indexes the chain.
  const std::vector<std::uint32_t> chain = v.image->chain_of("Cut.bin");
  ASSERT_EQ(chain.size(), 3u);
  // Only the FAT changes; the directory entry still says 5000 bytes. The copy can thus reach 2 x
  // 2048 = 4096 bytes and has to notice the difference itself.
  v.image->set_fat(chain[1], 0xFFFF);  // the chain ends one cluster early
  const std::string pc = v.dir + "pc/";
  fs::create_directories(pc);
  // One bad file must not stop the other: Whole.bin is still copied, while the exit code reports
  // the failure.
  Outcome r = run(bin("vemctl") + " " + v.emu() + "get Cut.bin Whole.bin " + q(pc));
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("Cut.bin: incomplete: 4096 of 5000 B"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Cut.bin: incomplete, kept as " + pc + "Cut.bin.incomplete: its cluster chain holds 4096 of "
                          "5000 bytes"),
            std::string::npos)
      << r.output;
  EXPECT_FALSE(fs::exists(pc + "Cut.bin"));  // a later run must not take it for a whole copy
  EXPECT_TRUE(same_bytes(slurp(pc + "Cut.bin.incomplete"), v.data["Cut.bin"].substr(0, 4096)));
  EXPECT_TRUE(same_bytes(slurp(pc + "Whole.bin"), v.data["Whole.bin"]));

  // Two kinds of missing path in one run: a directory that does not exist is named as such, and a
  // file missing from an existing directory gets its own message.
  r = run(bin("vemctl") + " " + v.emu() + "get NOPE/Whole.bin Missing.bin " + q(pc));
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("NOPE/Whole.bin: no directory 'NOPE'"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Missing.bin: no such file on the recorder"), std::string::npos) << r.output;
}

// Two vemctl runs use one emulator in turn, so the directory made by the first must be there for
// the second. The sources lie in two PC folders and arrive in one directory.
TEST(VemctlPut, CopiesFilesOfTwoPcFoldersIntoANewDirectoryOverTheTtyBackend) {
  Volume v("vemctl_put_tty");
  fs::create_directories(v.dir + "one");
  fs::create_directories(v.dir + "two");
  const std::string a = make_pc_file(v.dir + "one/Nagranie 1.wav", 300000, 1);
  const std::string b = make_pc_file(v.dir + "two/Zażółć gęślą.pcm", 5000, 2);
  const std::string e = make_pc_file(v.dir + "two/EMPTY.TXT", 0, 3);
  Vememu emu({"--card", v.image->image()});
  ASSERT_FALSE(emu.path().empty());
  const std::string dev = bin("vemctl") + " --device " + q(emu.path()) + " ";
  Outcome r = run(dev + "mkdir Nagrania");
  ASSERT_EQ(r.code, 0) << r.output;
  r = run(dev + "put " + q(v.dir + "one/Nagranie 1.wav") + " " + q(v.dir + "two/Zażółć gęślą.pcm") + " " +
          q(v.dir + "two/EMPTY.TXT") + " Nagrania");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("3 copied, 0 skipped, 0 failed"), std::string::npos) << r.output;
  EXPECT_TRUE(same_bytes(v.image->get("Nagrania/Nagranie 1.wav").value_or(""), a));
  EXPECT_TRUE(same_bytes(v.image->get("Nagrania/Zażółć gęślą.pcm").value_or("-"), b));
  // The fallback is "-" because the expected content is empty: with an empty fallback, a file that
  // never reached the card would pass as a correct copy.
  EXPECT_TRUE(same_bytes(v.image->get("Nagrania/EMPTY.TXT").value_or("-"), e));
  // The list is compared whole: the cluster held by the empty file is the one remark accepted, and
  // any other damage to the volume would add lines and fail the test.
  EXPECT_EQ(
      v.image->fsck_remarks(),
      (std::vector<std::string>{"/Nagrania/EMPTY.TXT", "  File size is 0 bytes, cluster chain length is > 0 bytes.",
                                "  Truncating file to 0 bytes.", "Leaving filesystem unchanged."}));
}

TEST(VemctlPut, AnExistingNameIsKeptReplacedOrJoinedByARenamedCopyAsTheFlagSays) {
  struct Case {
    std::string flag;
    bool replaced, renamed;
    std::string summary;
  };
  const std::vector<Case> cases = {{"", false, false, "0 copied, 1 skipped, 0 failed"},
                                   {"--overwrite", true, false, "1 copied, 0 skipped, 0 failed"},
                                   {"--rename", false, true, "1 copied, 0 skipped, 0 failed"}};
  for (const Case& c : cases) {
    // A new volume for each case, since --overwrite and --rename change the card.
    Volume v("vemctl_put_flags");
    v.put("Song.wav", 100);
    // 7000 bytes against the 100 on the card, so the two contents cannot be equal by chance. No
    // destination is given below, and the file is looked for in the root.
    const std::string pc = make_pc_file(v.dir + "Song.wav", 7000, 9);
    const Outcome r = run(bin("vemctl") + " " + v.emu() + c.flag + " put " + q(v.dir + "Song.wav") + " </dev/null");
    EXPECT_EQ(r.code, 0) << c.flag << r.output;
    EXPECT_NE(r.output.find(c.summary), std::string::npos) << c.flag << r.output;
    // A missing file reads as an empty string, which never equals the 7000 bytes, so one
    // comparison covers both a file that is absent and one with other content.
    EXPECT_EQ(v.image->get("Song.wav").value_or("") == pc, c.replaced) << c.flag;
    EXPECT_EQ(v.image->get("SongB.wav").value_or("") == pc, c.renamed) << c.flag;
    EXPECT_EQ(v.image->fsck_remarks(), std::vector<std::string>{}) << c.flag;
  }
}

TEST(VemctlPut, AFullVolumeOrAMissingPcFileMakesTheExitCodeNonZero) {
  Volume v("vemctl_put_fail");
  const std::string big = v.dir + "Big.bin";
  // 30u << 20 is 31457280 bytes.
  make_pc_file(big, 30u << 20, 1);  // more than the volume holds
  Outcome r = run(bin("vemctl") + " " + v.emu() + "put " + q(big));
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("No free clusters!"), std::string::npos) << r.output;
  // A failed put leaves nothing behind: no entry under the name, and no lost clusters for fsck.fat
  // to remark on.
  EXPECT_FALSE(v.image->get("Big.bin").has_value());
  EXPECT_EQ(v.image->fsck_remarks(), std::vector<std::string>{});

  // A missing PC file is told as the system tells it; something there that is no file as such.
  const std::pair<std::string, std::string> refused[] = {{v.dir + "nothing.bin", v.dir + "nothing.bin: No such file or directory"},
                                                         {"/dev/null", "/dev/null is not a PC file"}};
  for (const auto& [name, said] : refused) {
    r = run(bin("vemctl") + " " + v.emu() + "put " + q(name) + " " + q(big) + " /");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find(said), std::string::npos) << r.output;
  }
}

TEST(VemctlRmMkdir, DeletesFilesAndEmptyDirectoriesAndMakesDirectoriesTheToolsAccept) {
  Volume v("vemctl_rm_mkdir");
  ASSERT_TRUE(v.image->mkdir("Pusty"));
  ASSERT_TRUE(v.image->mkdir("Pelny"));
  ASSERT_TRUE(v.image->mkdir("Stare"));
  v.put("Pelny/Zostaje.wav", 100);
  v.put("Stare/Nagranie 1.wav", 3000);
  v.put("Stare/Nagranie 2.wav", 5000);
  v.put("Inny.txt", 10);
  const std::string vemctl = bin("vemctl") + " " + v.emu();

  // The pattern empties Stare but leaves the directory itself, which the mkdir calls further down
  // depend on.
  Outcome r = run(vemctl + "rm 'Stare/*' Pusty Inny.txt");
  EXPECT_EQ(r.code, 0) << r.output;
  // Pelny still holds Zostaje.wav, so it is refused; the other path names a file that is not
  // there. Both messages must come from the one run, so the first failure does not end it.
  r = run(vemctl + "rm Pelny Stare/nic.wav");
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("Pelny: not deleted"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Stare/nic.wav: no such file or directory"), std::string::npos) << r.output;
  r = run(vemctl + "mkdir 'Stare/Nowy katalog'");
  EXPECT_EQ(r.code, 0) << r.output;
  r = run(vemctl + "mkdir Stare");
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("Stare exists!"), std::string::npos) << r.output;

  // Both listings are taken after the last change. The names expected to be present, Pelny and
  // Nowy katalog, also prove that mdir printed a listing; without them the checks for absent names
  // would pass on empty output.
  const std::string root = v.image->mdir("").output, stare = v.image->mdir("Stare").output;
  EXPECT_EQ(root.find("Pusty"), std::string::npos) << root;
  EXPECT_EQ(root.find("Inny"), std::string::npos) << root;
  EXPECT_NE(root.find("Pelny"), std::string::npos) << root;
  EXPECT_EQ(stare.find("Nagranie"), std::string::npos) << stare;
  EXPECT_NE(stare.find("Nowy katalog"), std::string::npos) << stare;
  EXPECT_TRUE(v.image->get("Pelny/Zostaje.wav").has_value());
  EXPECT_EQ(v.image->fsck_remarks(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vem::test
