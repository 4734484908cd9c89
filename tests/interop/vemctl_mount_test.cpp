// vemctl mount through the kernel's FUSE: the card's tree read by ordinary programs (ls, stat,
// cat, cp -r, df, soxi) and judged against mtools reading the same image; a link fault and an
// unplugged recorder during a read. Skipped, with the reason, where /dev/fuse cannot be used.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "support/fault_judge.h"
#include "support/fuse_mount.h"
#include "support/mtools.h"
#include "support/pty_emu.h"
#include "support/tools.h"
#include "support/volume_session.h"

extern char** environ;

namespace vem::test {
namespace {

namespace fs = std::filesystem;

class VemctlMount : public CardMountTest {
 protected:
  // The sector requests the mount makes on this card, so that a fault can be placed after them.
  std::uint32_t mount_requests() {
    VolumeSession probe(vol->image());
    EXPECT_TRUE(probe.mount());
    return probe.recorder().sector_requests();
  }
  void mount_writable() {
    const Outcome m = run("timeout 60 " + bin("vemctl") + " --device " + q("emu:" + vol->image()) + " mount " + q(mnt));
    ASSERT_EQ(m.code, 0) << m.output;
  }
};

TEST_F(VemctlMount, EveryProgramReadsTheCardsTreeAsMtoolsReadsIt) {
  const std::string src = dir + "src/";
  fs::create_directories(src + "Nagrania długie/Zażółć gęślą");
  ASSERT_EQ(
      run("sox -n -r 8000 -c 1 -b 16 " + q(src + "Nagrania długie/Ton próbny 440.wav") + " synth 0.5 sine 440").code,
      0);
  make_pc_file(src + "Nagrania długie/Zażółć gęślą/Jaźń nagranie 1.bin", 700001, 1);
  make_pc_file(src + "Nagrania długie/Zażółć gęślą/Pusty plik.txt", 0, 2);
  make_pc_file(src + "Długi opis nagrań.txt", 5000, 3);
  ASSERT_EQ(
      vol->sh("mcopy -s -m " + q(src + "Nagrania długie") + " " + q(src + "Długi opis nagrań.txt") + " " + vol->on(""))
          .code,
      0);
  const std::string before = slurp(vol->image());

  const Outcome m =
      run("timeout 60 " + bin("vemctl") + " --device " + q("emu:" + vol->image()) + " mount --read-only " + q(mnt));
  ASSERT_EQ(m.code, 0) << m.output;
  ASSERT_TRUE(mounted(mnt)) << "mounted by the time vemctl mount returns";

  const Outcome ls = in_folder("ls -1");
  EXPECT_EQ(ls.output, "Długi opis nagrań.txt\nNagrania długie\n");
  std::int64_t mtime = 0;
  ASSERT_TRUE(vol->get("Nagrania długie/Zażółć gęślą/Jaźń nagranie 1.bin", &mtime));
  EXPECT_EQ(in_folder("stat -c '%s %Y %F' 'Nagrania długie/Zażółć gęślą/Jaźń nagranie 1.bin'").output,
            "700001 " + std::to_string(mtime) + " regular file\n");
  EXPECT_TRUE(same_bytes(in_folder("cat 'Długi opis nagrań.txt'").output, slurp(src + "Długi opis nagrań.txt")));

  // The whole tree out of the folder, against mcopy -s of the same image.
  const std::string by_cp = dir + "by_cp/", by_mcopy = dir + "by_mcopy/";
  fs::create_directories(by_mcopy);
  const Outcome cp = run("cp -r " + q(mnt) + "/. " + q(by_cp));
  ASSERT_EQ(cp.code, 0) << cp.output;
  ASSERT_EQ(vol->sh("mcopy -s -n " + vol->on("*") + " " + q(by_mcopy)).code, 0);
  const Outcome diff = run("diff -r " + q(by_cp) + " " + q(by_mcopy));
  EXPECT_EQ(diff.code, 0) << diff.output;
  EXPECT_TRUE(fs::exists(by_cp + "Nagrania długie/Zażółć gęślą/Pusty plik.txt"));

  // The WAV read in place.
  const std::string wav = "Nagrania długie/Ton próbny 440.wav";
  const Outcome soxi = in_folder("soxi -r -c -s " + q(wav));
  EXPECT_EQ(soxi.code, 0) << soxi.output;
  EXPECT_EQ(soxi.output, run("soxi -r -c -s " + q(src + wav)).output);

  // The free space, as mtools counts it.
  const Outcome df = run("df -B1 --output=avail " + q(mnt) + " | tail -1");
  const Outcome mdir = vol->mdir("");
  std::string free_digits;
  const auto at = mdir.output.find(" bytes free");
  ASSERT_NE(at, std::string::npos);
  for (std::size_t i = mdir.output.rfind('\n', at) + 1; i < at; ++i)
    if (std::isdigit(static_cast<unsigned char>(mdir.output[i]))) free_digits += mdir.output[i];
  EXPECT_EQ(std::stoull(df.output), std::stoull(free_digits)) << df.output;

  // Nothing can be written through a read-only folder.
  for (const std::string change : {"touch new.txt", "mkdir NEW", "rm 'Długi opis nagrań.txt'",
                                   "echo x >> 'Długi opis nagrań.txt'", "mv 'Nagrania długie' Other"}) {
    const Outcome r = in_folder(change);
    EXPECT_NE(r.code, 0) << change;
    EXPECT_NE(r.output.find("Read-only file system"), std::string::npos) << change << ": " << r.output;
  }

  EXPECT_EQ(run("fusermount3 -u " + q(mnt)).code, 0);
  EXPECT_TRUE(becomes_mounted(mnt, false));
  EXPECT_TRUE(slurp(vol->image()) == before) << "the folder wrote to the card";
}

// The free bytes mtools counts on the volume.
std::uint64_t mtools_free(const ToolVolume& vol) {
  const Outcome mdir = vol.mdir("");
  const auto at = mdir.output.find(" bytes free");
  if (at == std::string::npos) return 0;
  std::string digits;
  for (std::size_t i = mdir.output.rfind('\n', at) + 1; i < at; ++i)
    if (std::isdigit(static_cast<unsigned char>(mdir.output[i]))) digits += mdir.output[i];
  return std::stoull(digits);
}

TEST_F(VemctlMount, ProgramsWriteATreeThatFsckFindsCleanAndMcopyReadsBackExactly) {
  const std::string src = dir + "src/";
  fs::create_directories(src + "Nagrania długie/Zażółć gęślą");
  fs::create_directories(src + "Pusty katalog");
  ASSERT_EQ(
      run("sox -n -r 8000 -c 1 -b 16 " + q(src + "Nagrania długie/Ton próbny 440.wav") + " synth 0.5 sine 440").code,
      0);
  make_pc_file(src + "Nagrania długie/Zażółć gęślą/Jaźń nagranie 1.bin", 700001, 1);
  make_pc_file(src + "Nagrania długie/Zażółć gęślą/Pusty plik.txt", 0, 2);
  make_pc_file(src + "Długi opis nagrań.txt", 5000, 3);
  make_pc_file(src + "KROTKI.TXT", 10, 4);
  const Outcome m = run("timeout 60 " + bin("vemctl") + " --device " + q("emu:" + vol->image()) + " mount " + q(mnt));
  ASSERT_EQ(m.code, 0) << m.output;

  const Outcome cp = run("cp -r " + q(src) + ". " + q(mnt));
  ASSERT_EQ(cp.code, 0) << cp.output;
  const Outcome same = run("diff -r " + q(src) + " " + q(mnt));
  EXPECT_EQ(same.code, 0) << same.output;

  // rsync of the same tree into another folder (each file under a temporary name, then renamed),
  // twice: the second finds nothing to send.
  const std::string rsync = "rsync -a --modify-window=1 --stats " + q(src) + " " + q(mnt + "/Kopia/");
  const Outcome first = run(rsync);
  ASSERT_EQ(first.code, 0) << first.output;
  EXPECT_NE(first.output.find("Number of regular files transferred: 5"), std::string::npos) << first.output;
  const Outcome second = run(rsync);
  ASSERT_EQ(second.code, 0) << second.output;
  EXPECT_NE(second.output.find("Number of regular files transferred: 0"), std::string::npos) << second.output;

  // mv within a directory and across directories, a file replaced by one, a directory moved
  // (copied by mv, as to another file system), each back where it was.
  const Outcome moves = in_folder(
      "mv 'Kopia/Długi opis nagrań.txt' 'Kopia/Opis.txt' && test ! -e 'Kopia/Długi opis nagrań.txt' && "
      "mv Kopia/Opis.txt 'Kopia/Nagrania długie/Opis.txt' && cp KROTKI.TXT Kopia/zastąpiony.txt && "
      "mv 'Kopia/Nagrania długie/Opis.txt' Kopia/zastąpiony.txt && "
      "mv Kopia/zastąpiony.txt 'Kopia/Długi opis nagrań.txt' && "
      "mv 'Kopia/Pusty katalog' 'Kopia/Nagrania długie/' && mv 'Kopia/Nagrania długie/Pusty katalog' Kopia/ && "
      "mv 'Kopia/Nagrania długie/Zażółć gęślą' 'Kopia/Nagrania długie/Zażółć gęślą 2' && "
      "mv 'Kopia/Nagrania długie/Zażółć gęślą 2' 'Kopia/Nagrania długie/Zażółć gęślą'");
  EXPECT_EQ(moves.code, 0) << moves.output;
  const Outcome moved_back = run("diff -r " + q(src) + " " + q(mnt + "/Kopia"));
  EXPECT_EQ(moved_back.code, 0) << moved_back.output;

  // Removals, and what the card refuses.
  EXPECT_EQ(in_folder("rm Kopia/KROTKI.TXT && rmdir 'Kopia/Pusty katalog'").code, 0);
  const Outcome full = in_folder("rmdir Kopia");
  EXPECT_NE(full.output.find("Directory not empty"), std::string::npos) << full.output;
  const Outcome colon = in_folder("touch 'a:b'");
  EXPECT_NE(colon.output.find("Invalid argument"), std::string::npos) << colon.output;
  const Outcome longer = in_folder("touch " + std::string(65, 'x'));
  EXPECT_NE(longer.output.find("File name too long"), std::string::npos) << longer.output;
  // Written over in place: the old bytes stay until the close.
  EXPECT_EQ(in_folder("printf 'nowy' > KROTKI.TXT && echo ' dopisek' >> KROTKI.TXT").code, 0);
  EXPECT_EQ(in_folder("cat KROTKI.TXT").output, "nowy dopisek\n");
  const std::uint64_t avail = std::stoull(run("df -B1 --output=avail " + q(mnt) + " | tail -1").output);

  EXPECT_EQ(run("fusermount3 -u " + q(mnt)).code, 0);
  ASSERT_TRUE(becomes_mounted(mnt, false));
  const Outcome fsck = vol->fsck();
  EXPECT_TRUE(ToolVolume::clean(fsck)) << fsck.output;
  EXPECT_EQ(avail, mtools_free(*vol));
  std::ofstream(src + "KROTKI.TXT") << "nowy dopisek\n";
  const std::string back = dir + "back/";
  fs::create_directories(back);
  ASSERT_EQ(vol->sh("mcopy -s -n " + vol->on("*") + " " + q(back)).code, 0);
  fs::remove_all(back + "Kopia/KROTKI.TXT");
  fs::rename(back + "Kopia", dir + "kopia");
  const Outcome tree = run("diff -r " + q(src) + " " + q(back));
  EXPECT_EQ(tree.code, 0) << tree.output;
  fs::remove(src + "KROTKI.TXT");
  fs::remove_all(src + "Pusty katalog");
  const Outcome copy = run("diff -r " + q(src) + " " + q(dir + "kopia"));
  EXPECT_EQ(copy.code, 0) << copy.output;
}

// The recorder goes away in the middle of a cp into the folder: the cp fails with EIO, and the
// card holds no part of the file, nothing but lost clusters beyond what it held.
TEST_F(VemctlMount, ALinkLostInTheMiddleOfACpFailsItWithEioAndLeavesNoHalfFile) {
  make_pc_file(dir + "big.bin", 1 << 20, 9);
  ASSERT_TRUE(vol->put("STARY.TXT", 3000));
  const std::string kept = *vol->get("STARY.TXT");
  // The root's read, the put's read of it, then a few chunks of the data.
  Vememu emu({"--card", vol->image(), "--disconnect-at", std::to_string(mount_requests() + 1 + 1 + 4)});
  ASSERT_FALSE(emu.path().empty());
  ForegroundMount served(emu.path(), mnt, dir + "server.log");
  ASSERT_TRUE(becomes_mounted(mnt, true)) << served.log();
  const Outcome cp = run("cp " + q(dir + "big.bin") + " " + q(mnt + "/BIG.BIN"));
  EXPECT_NE(cp.code, 0);
  EXPECT_NE(cp.output.find("Input/output error"), std::string::npos) << cp.output;
  EXPECT_NE(served.log().find("every call now fails with EIO"), std::string::npos) << served.log();
  EXPECT_EQ(run("fusermount3 -u " + q(mnt)).code, 0);
  EXPECT_EQ(served.exit_code(), 0) << served.log();
  vol->fsck();  // cuts the volume out of the card
  EXPECT_EQ(remarks_beyond_lost_clusters(vol->image() + ".part"), std::vector<std::string>{});
  EXPECT_FALSE(vol->get("BIG.BIN"));
  EXPECT_EQ(vol->get("STARY.TXT"), kept);
}

TEST_F(VemctlMount, ARefusedMountPointFailsBeforeTheRecorderIsAsked) {
  const Outcome r = run(bin("vemctl") + " --device " + q("emu:" + vol->image()) + " mount " + q(dir + "none"));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.output.find("not a folder to mount on"), std::string::npos) << r.output;
  EXPECT_EQ(run(bin("vemctl") + " --device " + q("emu:" + vol->image()) + " mount").code, 2);
}

// Programs reading at once share the one link: each read is served whole before the next starts,
// so every copy is exact. A signal ends the server as an unmount does.
TEST_F(VemctlMount, ProgramsReadingAtOnceEachGetTheirFileAndASignalUnmounts) {
  constexpr int kFiles = 4;
  for (int i = 0; i < kFiles; ++i) {
    make_pc_file(dir + "f" + std::to_string(i), 300000 + 1000 * i, 20 + i);
    ASSERT_TRUE(vol->put_file(dir + "f" + std::to_string(i), "F" + std::to_string(i) + ".BIN"));
  }
  Vememu emu({"--card", vol->image()});
  ASSERT_FALSE(emu.path().empty());
  ForegroundMount served(emu.path(), mnt, dir + "server.log");
  ASSERT_TRUE(becomes_mounted(mnt, true)) << served.log();
  std::string all = "ls -lR " + q(mnt) + " >/dev/null & ";
  for (int i = 0; i < kFiles; ++i)
    all += "cp " + q(mnt + "/F" + std::to_string(i) + ".BIN") + " " + q(dir + "out" + std::to_string(i)) + " & ";
  const Outcome r = run("(" + all + "wait)");
  EXPECT_EQ(r.output, "");
  for (int i = 0; i < kFiles; ++i)
    EXPECT_TRUE(same_bytes(slurp(dir + "out" + std::to_string(i)), slurp(dir + "f" + std::to_string(i)))) << i;
  served.signal(SIGTERM);
  EXPECT_TRUE(becomes_mounted(mnt, false));
  EXPECT_EQ(served.exit_code(), 0) << served.log();
}

// A garbled reply fails the read that met it with EIO. The kernel may read that page again on
// its own, and then the copy is whole; what a copy never gets is other bytes.
TEST_F(VemctlMount, AGarbledReplyDuringACopyFailsItsReadAndNoCopyGetsOtherBytes) {
  make_pc_file(dir + "big.bin", 1 << 20, 7);
  ASSERT_TRUE(vol->put_file(dir + "big.bin", "BIG.BIN"));
  // The root's read, then the second window of the file.
  Vememu emu({"--card", vol->image(), "--wrong-reply-at", std::to_string(mount_requests() + 1 + 12)});
  ASSERT_FALSE(emu.path().empty());
  ForegroundMount served(emu.path(), mnt, dir + "server.log");
  ASSERT_TRUE(becomes_mounted(mnt, true)) << served.log();
  const Outcome first = run("cp " + q(mnt + "/BIG.BIN") + " " + q(dir + "first.bin"));
  if (first.code == 0) {
    EXPECT_TRUE(same_bytes(slurp(dir + "first.bin"), slurp(dir + "big.bin")));
  } else {
    EXPECT_NE(first.output.find("Input/output error"), std::string::npos) << first.output;
  }
  EXPECT_NE(served.log().find("wrong reply"), std::string::npos) << served.log();
  const Outcome again = run("cp " + q(mnt + "/BIG.BIN") + " " + q(dir + "again.bin"));
  EXPECT_EQ(again.code, 0) << again.output;
  EXPECT_TRUE(same_bytes(slurp(dir + "again.bin"), slurp(dir + "big.bin")));
  EXPECT_EQ(run("fusermount3 -u " + q(mnt)).code, 0);
  EXPECT_EQ(served.exit_code(), 0) << served.log();
}

// A program reading a file's header pays for little more than the header: head -c 4096 of a
// 1 MiB file is one request, so that a recorder gone at the request after it is not met.
TEST_F(VemctlMount, TheHeaderOfABigFileIsReadInOneRequest) {
  make_pc_file(dir + "big.bin", 1 << 20, 5);
  ASSERT_TRUE(vol->put_file(dir + "big.bin", "BIG.BIN"));
  // The root's read, the header's one request, then the link goes.
  Vememu emu({"--card", vol->image(), "--disconnect-at", std::to_string(mount_requests() + 1 + 2)});
  ASSERT_FALSE(emu.path().empty());
  ForegroundMount served(emu.path(), mnt, dir + "server.log");
  ASSERT_TRUE(becomes_mounted(mnt, true)) << served.log();
  const Outcome head = run("head -c 4096 " + q(mnt + "/BIG.BIN") + " > " + q(dir + "head.bin"));
  EXPECT_EQ(head.code, 0) << head.output << served.log();
  EXPECT_TRUE(same_bytes(slurp(dir + "head.bin"), slurp(dir + "big.bin").substr(0, 4096)));
  const Outcome rest = run("cat " + q(mnt + "/BIG.BIN") + " > /dev/null");
  EXPECT_NE(rest.code, 0) << "the link went at the request after the header's";
  EXPECT_EQ(run("fusermount3 -u " + q(mnt)).code, 0);
  EXPECT_EQ(served.exit_code(), 0) << served.log();
}

// A drive that answers not ready may hold another card now: the copy fails with EIO, and so does
// every later call.
TEST_F(VemctlMount, ADriveThatAnswersNotReadyDuringACopyFailsItWithEio) {
  make_pc_file(dir + "big.bin", 1 << 20, 9);
  ASSERT_TRUE(vol->put_file(dir + "big.bin", "BIG.BIN"));
  Vememu emu({"--card", vol->image(), "--not-ready-at", std::to_string(mount_requests() + 1 + 12)});
  ASSERT_FALSE(emu.path().empty());
  ForegroundMount served(emu.path(), mnt, dir + "server.log");
  ASSERT_TRUE(becomes_mounted(mnt, true)) << served.log();
  const Outcome cp = run("cp " + q(mnt + "/BIG.BIN") + " " + q(dir + "copy.bin"));
  EXPECT_NE(cp.code, 0);
  EXPECT_NE(cp.output.find("Input/output error"), std::string::npos) << cp.output;
  const Outcome ls = run("ls " + q(mnt));
  EXPECT_NE(ls.output.find("Input/output error"), std::string::npos) << ls.output;
  EXPECT_NE(served.log().find("not ready"), std::string::npos) << served.log();
  EXPECT_EQ(run("fusermount3 -u " + q(mnt)).code, 0);
  EXPECT_EQ(served.exit_code(), 0) << served.log();
}

TEST_F(VemctlMount, AnUnpluggedRecorderFailsEveryCallWithEioAndTheFolderStaysUntilUnmounted) {
  make_pc_file(dir + "big.bin", 1 << 20, 8);
  ASSERT_TRUE(vol->put_file(dir + "big.bin", "BIG.BIN"));
  ASSERT_TRUE(vol->mkdir("DIR"));
  Vememu emu({"--card", vol->image(), "--disconnect-at", std::to_string(mount_requests() + 1 + 3)});
  ASSERT_FALSE(emu.path().empty());
  ForegroundMount served(emu.path(), mnt, dir + "server.log");
  ASSERT_TRUE(becomes_mounted(mnt, true)) << served.log();
  const Outcome cat = run("(cat " + q(mnt + "/BIG.BIN") + " >/dev/null)");
  EXPECT_NE(cat.code, 0);
  EXPECT_NE(cat.output.find("Input/output error"), std::string::npos) << "[" << cat.output << "]";
  for (const std::string& later : {"ls " + q(mnt + "/DIR"), "stat " + q(mnt + "/DIR"), "df " + q(mnt)}) {
    const Outcome r = run(later);
    EXPECT_NE(r.code, 0) << later;
    EXPECT_NE(r.output.find("Input/output error"), std::string::npos) << later << ": " << r.output;
  }
  EXPECT_TRUE(mounted(mnt)) << "the folder stays until it is unmounted";
  EXPECT_NE(served.log().find("every call now fails with EIO"), std::string::npos) << served.log();
  EXPECT_EQ(run("fusermount3 -u " + q(mnt)).code, 0);
  EXPECT_EQ(served.exit_code(), 0) << served.log();
}

// The desktop entry's action, its Exec line unquoted as the desktop entry rules say (a string's
// escapes, then the quoting of arguments), run with vemctl on the emulator and a file manager that
// notes what it was asked to open.
TEST_F(VemctlMount, TheDesktopActionMountsTheCardUnderTheRuntimeFolderOnceAndOpensIt) {
  ASSERT_TRUE(vol->put("NAGRANIE.WAV", 1000));
  const std::string runtime = dir + "run", tools = dir + "tools/";
  fs::create_directories(runtime);
  fs::create_directories(tools);
  std::ofstream(tools + "xdg-open") << "#!/bin/sh\necho \"$1\" >> \"$XDG_RUNTIME_DIR/opened\"\n";
  fs::permissions(tools + "xdg-open", fs::perms::owner_all);
  fs::create_symlink(bin("vemctl"), tools + "vemctl");
  const std::string script = R"(
import configparser, os, subprocess, sys
entry = configparser.RawConfigParser(interpolation=None, strict=False)
entry.optionxform = str
entry.read(sys.argv[1], encoding="utf-8")
value = entry["Desktop Action open-card"]["Exec"].replace("\\\\", "\\")
args, word, quoted, i = [], None, False, 0
while i < len(value):
    c = value[i]
    if quoted and c == "\\":
        i += 1
        word += value[i]
    elif c == '"':
        quoted, word = not quoted, word or ""
    elif c == " " and not quoted:
        if word is not None:
            args.append(word)
        word = None
    else:
        word = (word or "") + c
    i += 1
if word is not None:
    args.append(word)
env = dict(os.environ, PATH=sys.argv[2] + ":" + os.environ["PATH"], XDG_RUNTIME_DIR=sys.argv[3], VEM_DEVICE=sys.argv[4])
sys.exit(subprocess.run(args, env=env, timeout=60).returncode)
)";
  std::ofstream(dir + "action.py") << script;
  const std::string action = "python3 " + q(dir + "action.py") + " " +
                             q(std::string(VEM_SOURCE_DIR) + "/data/vemlink.desktop") + " " + q(tools) + " " +
                             q(runtime) + " " + q("emu:" + vol->image());
  const std::string card = runtime + "/vemlink/card";
  for (int press = 0; press < 2; ++press) {
    const Outcome r = run(action);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(mounted(card));
  }
  EXPECT_EQ(slurp(runtime + "/opened"), card + "\n" + card + "\n");
  EXPECT_EQ(run("ls " + q(card)).output, "NAGRANIE.WAV\n");
  EXPECT_EQ(run("fusermount3 -u " + q(card)).code, 0);
  EXPECT_FALSE(mounted(card)) << "mounted twice";
  if (mounted(card)) run("fusermount3 -u " + q(card));
}

// Names in the folder as a FAT folder on Linux has them: a name in another case is the card's
// entry, so everyday shell habits lose no file; 8.3 names show the case other systems wrote them
// in. mtools made the card and judges it after.

// A PC file holding `bytes` put on the card at `path` by mcopy.
void card_file(const ToolVolume& vol, const std::string& dir, const std::string& path, const std::string& bytes) {
  std::ofstream(dir + "src", std::ios::binary | std::ios::trunc) << bytes;
  ASSERT_TRUE(vol.put_file(dir + "src", path)) << path;
}

// What mtools lists in a directory: each file with its bytes, each directory as "<dir>".
std::map<std::string, std::string> card_holds(const ToolVolume& vol, const std::string& path) {
  std::map<std::string, std::string> out;
  std::istringstream lines(vol.sh("mdir -b " + vol.on(path)).output);
  const std::string at = path.empty() ? "" : path + "/", prefix = "::/" + at;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(prefix)) continue;
    const std::string name = line.substr(prefix.size());
    if (name.ends_with("/"))
      out[name.substr(0, name.size() - 1)] = "<dir>";
    else
      out[name] = vol.get(at + name).value_or("<unreadable>");
  }
  return out;
}

// Each line of the table in a directory of its own on one card: what the card holds first (a
// name ending in "/" a directory), the command, whether it succeeds, what the card holds after.
TEST_F(VemctlMount, ANameInAnotherCaseIsTheCardsEntryAndNoFileIsLostToIt) {
  using Holds = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    Holds before;
    std::string command;
    bool succeeds;
    Holds after;
  };
  const Case cases[] = {
      {"touch beside a file leaves it whole", {{"A", "data"}}, "touch a && test \"$(cat A)\" = data", true,
       {{"A", "data"}}},
      {"a redirection rewrites the file under its own name", {{"A", "data"}}, "echo y > a", true, {{"A", "y\n"}}},
      {"noclobber refuses to write over a file", {{"B", "keep"}}, "set -o noclobber; echo y > b", false,
       {{"B", "keep"}}},
      {"O_EXCL refuses a file of the name", {{"track.wav", "song"}},
       "dd if=/dev/null of=TRACK.WAV conv=excl status=none", false, {{"track.wav", "song"}}},
      {"mkdir beside a directory says it exists", {{"A/", ""}, {"A/x.txt", "x"}}, "mkdir a", false,
       {{"A", "<dir>"}}},
      {"ls and mkdir -p go through it", {{"A/", ""}, {"A/x.txt", "x"}},
       "test \"$(ls a)\" = x.txt && mkdir -p a/b/c && test -d A/b/c", true, {{"A", "<dir>"}}},
      {"a change of case renames", {{"casey", "c"}}, "mv casey CASEY && test \"$(ls)\" = CASEY", true,
       {{"CASEY", "c"}}},
      {"a rename replaces another file of the name", {{"x", "xx"}, {"Y", "yy"}}, "mv x y", true, {{"y", "xx"}}},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const std::string at = "c" + std::to_string(k);
    ASSERT_TRUE(vol->mkdir(at));
    for (const auto& [name, bytes] : cases[k].before)
      if (name.ends_with("/"))
        ASSERT_TRUE(vol->mkdir(at + "/" + name.substr(0, name.size() - 1)));
      else
        card_file(*vol, dir, at + "/" + name, bytes);
  }
  mount_writable();
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Outcome r = in_folder("cd c" + std::to_string(k) + " && " + cases[k].command);
    EXPECT_EQ(r.code == 0, cases[k].succeeds) << cases[k].what << ": " << r.output;
  }
  ASSERT_EQ(run("fusermount3 -u " + q(mnt)).code, 0);
  ASSERT_TRUE(becomes_mounted(mnt, false));
  for (std::size_t k = 0; k < std::size(cases); ++k)
    EXPECT_EQ(card_holds(*vol, "c" + std::to_string(k)), cases[k].after) << cases[k].what;
  EXPECT_EQ(card_holds(*vol, "c5/A"), (Holds{{"b", "<dir>"}, {"x.txt", "x"}}));
  const Outcome fsck = vol->fsck();
  EXPECT_TRUE(ToolVolume::clean(fsck)) << fsck.output;
}

// mtools, as Windows, keeps a lower-case 8.3 name as capitals with the case flags of byte 12.
TEST_F(VemctlMount, LowerCase83NamesShowInTheirCaseAndRsyncFindsThemTheSame) {
  const std::string src = dir + "src/";
  fs::create_directories(src + "music");
  make_pc_file(src + "readme.txt", 700, 1);
  make_pc_file(src + "music/song.wav", 3000, 2);
  make_pc_file(src + "music/Mixed.Wav", 10, 3);
  ASSERT_EQ(vol->sh("mcopy -s -m " + q(src + "music") + " " + q(src + "readme.txt") + " " + vol->on("")).code, 0);
  mount_writable();
  EXPECT_EQ(in_folder("ls").output, "music\nreadme.txt\n");
  EXPECT_EQ(in_folder("ls music").output, "Mixed.Wav\nsong.wav\n");
  const Outcome same = run("diff -r " + q(src) + " " + q(mnt));
  EXPECT_EQ(same.code, 0) << same.output;
  const Outcome again = run("rsync -a --modify-window=1 --stats " + q(src) + " " + q(mnt + "/"));
  ASSERT_EQ(again.code, 0) << again.output;
  EXPECT_NE(again.output.find("Number of regular files transferred: 0"), std::string::npos) << again.output;
}

// A long name holds any character: names written through the folder read back the same through
// mtools, and the names mtools wrote open in the folder.
TEST_F(VemctlMount, NamesWithCharactersBeyondTheCodePageAreWrittenAndReadBackWhole) {
  card_file(*vol, dir, "mtools — „cytat” 5 €.txt", "from mtools");
  mount_writable();
  EXPECT_EQ(in_folder("cat 'mtools — „cytat” 5 €.txt'").output, "from mtools");
  const std::vector<std::string> files = {"koncert — finał.wav", "„cytat”.txt", "cena 5 €.txt",
                                          "Zbiór — 2024/próba ‰.txt", "przeniesiony — plik.txt"};
  const Outcome made = in_folder(
      "mkdir 'Zbiór — 2024' && for f in 'koncert — finał.wav' '„cytat”.txt' 'cena 5 €.txt' "
      "'Zbiór — 2024/próba ‰.txt' 'do przeniesienia.txt' '🎤 mikrofon.wav'; do printf '%s' \"$f\" > \"$f\"; done && "
      "mv 'do przeniesienia.txt' 'przeniesiony — plik.txt' && ls 'koncert — finał.wav' 'Zbiór — 2024'");
  EXPECT_EQ(made.code, 0) << made.output;
  ASSERT_EQ(run("fusermount3 -u " + q(mnt)).code, 0);
  ASSERT_TRUE(becomes_mounted(mnt, false));
  EXPECT_EQ(card_holds(*vol, ""), (std::map<std::string, std::string>{{"mtools — „cytat” 5 €.txt", "from mtools"},
                                                                      {"koncert — finał.wav", "koncert — finał.wav"},
                                                                      {"„cytat”.txt", "„cytat”.txt"},
                                                                      {"cena 5 €.txt", "cena 5 €.txt"},
                                                                      {"Zbiór — 2024", "<dir>"},
                                                                      {"przeniesiony — plik.txt", "do przeniesienia.txt"},
                                                                      {"__ mikrofon.wav", "<unreadable>"}}))
      << "mtools shows each unit of a character past U+FFFF as \"_\": the emoji as its two";
  EXPECT_EQ(card_holds(*vol, "Zbiór — 2024"), (std::map<std::string, std::string>{{"próba ‰.txt", "Zbiór — 2024/próba ‰.txt"}}));
  const Outcome fsck = vol->fsck();
  EXPECT_TRUE(ToolVolume::clean(fsck)) << fsck.output;
  mount_writable();
  EXPECT_EQ(in_folder("cat '🎤 mikrofon.wav'").output, "🎤 mikrofon.wav") << "read again from the card";
}

}  // namespace
}  // namespace vem::test
