// Changes made through the folder's calls on a card that mtools made, served from the in-process
// emulator: files gathered and put whole on close, replaced, cut, deleted; directories made and
// removed; times set; names the card cannot hold refused with their errno; a link that fails in
// the middle of a put. mtools and fsck.fat judge the card afterwards.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "folder/card_folder.h"
#include "support/fault_judge.h"
#include "support/tool_card_test.h"

namespace vem::test {
namespace {

// Unlike the reading tests' fixture, this one opens the folder for writing unless told otherwise.
// The folder is declared last and so is destroyed first, before the log and the base class's
// session it was built from.
class CardFolderWriteTest : public ToolCardTest {
 protected:
  void serve(emu::Faults faults = {}, CardFolder::Access access = CardFolder::Access::read_write) {
    mount(faults);
    folder = std::make_unique<CardFolder>(vs->s(), log, access, dir);
  }
  // Writes `bytes` into the path in pieces of `piece` bytes through a new handle (created, or
  // opened with `flags`), then closes it: the close's result.
  int write_file(const std::string& path, const std::string& bytes, std::size_t piece = 5000, int flags = -1,
                 std::uint64_t offset = 0) {
    std::uint64_t h = 0;
    const int opened = flags < 0 ? folder->create(path.c_str(), h) : folder->open(path.c_str(), flags, h);
    if (opened != 0) return opened;
    // With no bytes the loop does not run, and the open and the close alone must make the empty
    // file. The offset shifts all pieces, so a caller can write into the middle of a file.
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      const std::size_t n = std::min(piece, bytes.size() - at);
      const long w = folder->write(h, bytes.data() + at, n, offset + at);
      // A short write counts as a failure and is reported as -EIO, and the handle is released on
      // this way out too.
      if (w != static_cast<long>(n)) {
        folder->release(h);
        return w < 0 ? static_cast<int>(w) : -EIO;
      }
    }
    // The flush does the put, so its result is the one that tells whether the file reached the
    // card; release only gives the handle back here, and its result is not looked at.
    const int closed = folder->flush(h);
    folder->release(h);
    return closed;
  }
  // The bytes follow from size and seed, so a test can ask for the same ones again later instead
  // of keeping them. The file behind them, src, is written anew on each call.
  std::string pc_bytes(std::size_t size, unsigned seed) { return make_pc_file(pc + "src", size, seed); }
  // The tests drop the folder before they call this, so anything it does to the card on its way
  // out is judged as well.
  void expect_clean() {
    const Outcome fsck = vol->fsck();
    EXPECT_TRUE(ToolVolume::clean(fsck)) << fsck.output;
  }

  ServerLog log;
  std::unique_ptr<CardFolder> folder;
};

// The number tells a test how many requests pass before the folder makes its first one. It must be
// taken from the same image the test then serves, after the last change to it.
std::uint32_t mount_requests(const std::string& image) {
  VolumeSession probe(image);
  EXPECT_TRUE(probe.mount());
  return probe.recorder().sector_requests();
}

TEST_F(CardFolderWriteTest, FilesAndDirectoriesWithLongAndPolishNamesReachTheCardAsMtoolsReadsThem) {
  make();
  serve();
  ASSERT_EQ(folder->mkdir("/Nagrania długie"), 0);
  ASSERT_EQ(folder->mkdir("/Nagrania długie/Zażółć gęślą"), 0);
  struct Case {
    std::string path;
    std::size_t size;
    std::size_t piece;
  };
  // The pieces vary how a file is gathered: 10 bytes in threes are four writes, the last of one
  // byte; the empty file has none; 70000 bytes in 65536 leave a second write of 4464. The last
  // name has two dots and a space and so does not fit 8.3.
  const Case cases[] = {
      {"Nagrania długie/Zażółć gęślą/Jaźń nagranie 1.bin", 300001, 4096},
      {"Nagrania długie/krótki opis.txt", 10, 3},
      {"PUSTY.TXT", 0, 1},
      {"a.b.c d", 70000, 65536},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    const std::string bytes = pc_bytes(c.size, seed++);
    ASSERT_EQ(write_file("/" + c.path, bytes, c.piece), 0) << c.path;
    struct stat st {};
    ASSERT_EQ(folder->getattr(("/" + c.path).c_str(), st), 0) << c.path;
    EXPECT_EQ(static_cast<std::size_t>(st.st_size), c.size) << c.path;
  }
  folder.reset();
  // The seed starts again at 1 so that this loop, going through the cases in the same order, makes
  // the very bytes the first loop wrote.
  seed = 1;
  for (const Case& c : cases) {
    const auto got = vol->get(c.path);
    ASSERT_TRUE(got) << c.path;
    EXPECT_TRUE(same_bytes(*got, pc_bytes(c.size, seed++))) << c.path;
  }
  expect_clean();
}

TEST_F(CardFolderWriteTest, AFileWrittenOverIsReplacedWholeOnCloseAndOnlyThen) {
  make();
  const std::string old_bytes = make_pc_file(pc + "old", 200000, 3);
  ASSERT_TRUE(vol->put_file(pc + "old", "A.BIN"));
  serve();
  // One answer for each time A.BIN is replaced: by the close of the first handle, by the rewrite
  // and by the truncate.
  vs->ui.yes_no_cancel.assign(3, Answer::yes);

  // Opened without cutting it: what is not written over stays.
  std::uint64_t h = 0;
  ASSERT_EQ(folder->open("/A.BIN", O_WRONLY, h), 0);
  ASSERT_EQ(folder->write(h, "XYZ", 3, 100000), 3);
  EXPECT_EQ(vol->get("A.BIN"), old_bytes) << "the card keeps the old file until the close";
  ASSERT_EQ(folder->flush(h), 0);
  ASSERT_EQ(folder->release(h), 0);
  std::string want = old_bytes;
  want.replace(100000, 3, "XYZ");
  EXPECT_TRUE(same_bytes(*vol->get("A.BIN"), want));

  // Cut and written anew.
  const std::string fresh = pc_bytes(5000, 4);
  // O_TRUNC drops the old contents, so the 200000 bytes from before must not show behind the new
  // 5000. Pieces of 999 make five full writes and one of 5 bytes.
  ASSERT_EQ(write_file("/A.BIN", fresh, 999, O_WRONLY | O_TRUNC), 0);
  EXPECT_TRUE(same_bytes(*vol->get("A.BIN"), fresh));
  struct stat st {};
  ASSERT_EQ(folder->getattr("/A.BIN", st), 0);
  EXPECT_EQ(st.st_size, 5000);

  // Cut without a handle keeps the front and the time.
  std::int64_t before = 0, after = 0;
  ASSERT_TRUE(vol->get("A.BIN", &before));
  // The null pointer stands for no open handle. The cut file is put on the card at once, as mtools
  // reads it back on the next line with no close in between.
  ASSERT_EQ(folder->truncate("/A.BIN", 1000, nullptr), 0);
  EXPECT_TRUE(same_bytes(*vol->get("A.BIN", &after), fresh.substr(0, 1000)));
  EXPECT_EQ(after, before);
  folder.reset();
  expect_clean();
}

TEST_F(CardFolderWriteTest, AReaderOfAFileReplacedSinceItOpenedFailsRatherThanReadAnothersClusters) {
  make();
  make_pc_file(pc + "old", 100000, 5);
  ASSERT_TRUE(vol->put_file(pc + "old", "A.BIN"));
  serve();
  vs->ui.yes_no_cancel.assign(2, Answer::yes);
  std::uint64_t reader = 0;
  ASSERT_EQ(folder->open("/A.BIN", O_RDONLY, reader), 0);
  // The new file is as long as the old one, so the size cannot give the change away; the reader
  // has to fail because the file was replaced, not because its length differs.
  ASSERT_EQ(write_file("/A.BIN", pc_bytes(100000, 6), 65536, O_WRONLY | O_TRUNC), 0);
  char buf[16];
  EXPECT_EQ(folder->read(reader, buf, sizeof buf, 0), -EIO);
  // A replaced file loses its cache under any spelling FAT takes for the same name, while a path
  // that was not changed keeps it. OTHER.BIN is not even on the card, so the answer does not
  // depend on the file being there.
  EXPECT_FALSE(folder->keeps_cache("/A.BIN"));
  EXPECT_FALSE(folder->keeps_cache("/a.bin")) << "the same file to FAT";
  EXPECT_TRUE(folder->keeps_cache("/OTHER.BIN"));
  folder->release(reader);
  // A reader that opened it under another case is the same file's reader.
  ASSERT_EQ(folder->open("/a.bin", O_RDONLY, reader), 0);
  ASSERT_EQ(write_file("/A.BIN", pc_bytes(100000, 7), 65536, O_WRONLY | O_TRUNC), 0);
  EXPECT_EQ(folder->read(reader, buf, sizeof buf, 0), -EIO);
  folder->release(reader);
}

TEST_F(CardFolderWriteTest, DeletingAndRemovingDirectoriesLeaveWhatMtoolsExpects) {
  make();
  ASSERT_TRUE(vol->mkdir("Pełny"));
  ASSERT_TRUE(vol->put("Pełny/PLIK.TXT", 3000));
  ASSERT_TRUE(vol->mkdir("Pusty"));
  ASSERT_TRUE(vol->put("Zbędny plik.bin", 50000));
  serve();
  struct Case {
    const char* call;
    std::string path;
    int want;
  };
  // The order matters, as each call finds the card the earlier ones left. Removing /Pełny is
  // refused while PLIK.TXT is in it and works at the end, after the unlink; mkdir of /Pusty must
  // come before its rmdir to meet -EEXIST.
  const Case cases[] = {
      {"rmdir", "/Pełny", -ENOTEMPTY},
      {"rmdir", "/Zbędny plik.bin", -ENOTDIR},
      {"unlink", "/Pusty", -EISDIR},
      {"unlink", "/Brak", -ENOENT},
      {"mkdir", "/Pusty", -EEXIST},
      {"rmdir", "/Pusty", 0},
      {"unlink", "/Zbędny plik.bin", 0},
      {"unlink", "/Pełny/PLIK.TXT", 0},
      {"rmdir", "/Pełny", 0},
  };
  for (const Case& c : cases) {
    // Made a std::string so that the comparisons below are of text; two char pointers would be
    // compared by address.
    const std::string call = c.call;
    const int got = call == "rmdir"    ? folder->rmdir(c.path.c_str())
                    : call == "unlink" ? folder->unlink(c.path.c_str())
                                       : folder->mkdir(c.path.c_str());
    EXPECT_EQ(got, c.want) << c.call << " " << c.path;
  }
  struct stat st {};
  for (const char* gone : {"/Pusty", "/Pełny", "/Zbędny plik.bin"}) EXPECT_EQ(folder->getattr(gone, st), -ENOENT);
  folder.reset();
  EXPECT_TRUE(vol->expected_items("").empty()) << vol->mdir("").output;
  expect_clean();
}

TEST_F(CardFolderWriteTest, NamesTheCardCannotHoldAreRefusedWithTheirErrno) {
  make();
  ASSERT_TRUE(vol->mkdir("DIR"));
  serve();
  struct Case {
    std::string name;
    int want;
  };
  // The 65 and 64 letter names lie on either side of the longest name accepted. A dot or a space
  // is refused at the end of a name but allowed within it.
  const Case cases[] = {
      {"a:b", -EINVAL},
      {"pytanie?", -EINVAL},
      {"日本", 0},  // a long name holds any character
      {"kropka.", -EINVAL},
      {"spacja ", -EINVAL},
      {std::string(65, 'x'), -ENAMETOOLONG},
      {std::string(64, 'y'), 0},
      {"Żółw źrebię ĄĆĘŁŃÓŚŹŻ", 0},
      {"myślnik – obcy", 0},
      {"€", 0},
      {"\xC0\xAF", -EINVAL},  // no UTF-8
  };
  for (const Case& c : cases) {
    {
      std::uint64_t h = 0;
      const std::string path = "/" + c.name;
      // A bad name is refused by create itself, before there is a handle. For a good one create
      // writes nothing to the card yet, so the flush has to succeed too before the entry counts as
      // made.
      const int created = folder->create(path.c_str(), h);
      EXPECT_EQ(created, c.want) << path;
      if (created == 0) {
        EXPECT_EQ(folder->flush(h), 0);
        folder->release(h);
        struct stat st {};
        EXPECT_EQ(folder->getattr(path.c_str(), st), 0) << path;
      }
    }
    // The same name is tried as a directory, inside DIR so that it does not meet the file just
    // made in the root. mkdir must give the same answer as create.
    EXPECT_EQ(folder->mkdir(("/DIR/" + c.name).c_str()), c.want) << c.name;
  }
  folder.reset();
  // The second pass asks mtools, so a name the folder can find again but stored wrongly would show
  // up here.
  for (const Case& c : cases)
    if (c.want == 0) {
      EXPECT_TRUE(vol->get(c.name)) << "other systems read it under its name: " << c.name;
      EXPECT_EQ(vol->mdir("DIR/" + c.name).code, 0) << c.name;
    }
  expect_clean();
}

// A create the kernel sends for a name it did not find may meet an entry of that name in another
// case: that entry is opened as asked, never replaced by an empty file.
TEST_F(CardFolderWriteTest, ACreateOfANameTheCardHasInAnotherCaseOpensThatEntry) {
  struct Case {
    const char* what;
    int flags;
    std::string written;
    int result;
    std::string after;
  };
  // All four ask for "a" where the card has "A" holding "data". Without O_TRUNC the old bytes
  // stay: nothing written leaves "data", and a D at offset 0 makes "Data". With O_TRUNC the single
  // y is the whole file. O_EXCL is refused since the entry exists.
  const Case cases[] = {
      {"O_EXCL", O_WRONLY | O_CREAT | O_EXCL, "", -EEXIST, "data"},
      {"touch", O_WRONLY | O_CREAT, "", 0, "data"},
      {"a rewrite", O_WRONLY | O_CREAT | O_TRUNC, "y", 0, "y"},
      {"written at the start", O_WRONLY | O_CREAT, "D", 0, "Data"},
  };
  make();
  // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
  // before put_file copies them.
  std::ofstream(pc + "data") << "data";
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    ASSERT_TRUE(vol->mkdir("C" + std::to_string(k)));
    ASSERT_TRUE(vol->put_file(pc + "data", "C" + std::to_string(k) + "/A"));
  }
  serve();
  vs->ui.yes_no_cancel.assign(std::size(cases), Answer::yes);  // as the folder's own server answers
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.what);
    std::uint64_t h = 0;
    const std::string at = "/C" + std::to_string(k);
    const int r = folder->create((at + "/a").c_str(), h, c.flags);
    EXPECT_EQ(r, c.result);
    // The refused O_EXCL case has no handle to write to or release.
    if (r != 0) continue;
    EXPECT_EQ(folder->write(h, c.written.data(), c.written.size(), 0), static_cast<long>(c.written.size()));
    EXPECT_EQ(folder->flush(h), 0);
    folder->release(h);
  }
  folder.reset();
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].what);
    const Outcome listing = vol->sh("mdir -b " + vol->on("C" + std::to_string(k)));
    // Comparing the whole output catches both a second entry "a" beside "A" and an "A" that was
    // renamed to the spelling asked for.
    EXPECT_EQ(listing.output, "::/C" + std::to_string(k) + "/A\n") << "the one entry, under its own name";
    EXPECT_EQ(vol->get("C" + std::to_string(k) + "/A"), cases[k].after);
  }
  expect_clean();
}

TEST_F(CardFolderWriteTest, AFullRootIsEnospc) {
  make();
  std::vector<std::string> files;
  for (int i = 0; i < 1024; ++i) {  // the root's slots as mkfs.fat makes this volume
    files.push_back(pc + "F" + std::to_string(i));
    // Empty files take a slot in the root but no cluster, so it is the directory that runs full
    // here and not the data area.
    make_pc_file(files.back(), 0, 1);
  }
  ASSERT_TRUE(vol->put_files(files, ""));
  serve();
  std::uint64_t h = 0;
  ASSERT_EQ(folder->create("/NEW.TXT", h), 0);
  // The create above succeeds because it does not touch the card; the missing slot is found when
  // the file is put, so the error comes from the close. mkdir writes at once and reports it
  // directly.
  EXPECT_EQ(folder->flush(h), -ENOSPC);
  folder->release(h);
  EXPECT_EQ(folder->mkdir("/NEWDIR"), -ENOSPC);
  EXPECT_EQ(folder->unlink("/F7"), 0) << "the folder goes on after a refusal";
  // The unlink gave back one slot, and one is enough: NEWDIR is a plain 8.3 name and needs no
  // long-name entries.
  EXPECT_EQ(folder->mkdir("/NEWDIR"), 0);
  folder.reset();
  expect_clean();
}

TEST_F(CardFolderWriteTest, TimesSetAreKeptInTwoSecondStepsAndModesAndOwnersAreAccepted) {
  make();
  ASSERT_TRUE(vol->mkdir("DIR"));
  ASSERT_TRUE(vol->put("DIR/A.TXT", 100));
  serve();
  // FAT keeps seconds in steps of two, so t is stored as 1700000000, which is t - 1, and t + 100 =
  // 1700000101 as 1700000100, which is t + 99.
  const std::time_t t = 1700000001;  // an odd second
  std::uint64_t h = 0;
  ASSERT_EQ(folder->create("/NEW.TXT", h), 0);
  ASSERT_EQ(folder->write(h, "abc", 3, 0), 3);
  ASSERT_EQ(folder->utimens("/NEW.TXT", t), 0) << "set before the close, kept by the put";
  // Released without a flush before it: the release must then put the file itself and give the
  // put's result.
  ASSERT_EQ(folder->release(h), 0);
  for (const char* path : {"/DIR/A.TXT", "/DIR"}) ASSERT_EQ(folder->utimens(path, t + 100), 0) << path;
  // The root has no directory entry of its own to hold a time, yet setting one is accepted, so
  // that tools which set times on the whole tree do not fail at its top.
  EXPECT_EQ(folder->utimens("/", t), 0);
  EXPECT_EQ(folder->utimens("/NONE", t), -ENOENT);
  for (const char* path : {"/NEW.TXT", "/DIR"}) EXPECT_EQ(folder->chmod_or_chown(path), 0);
  EXPECT_EQ(folder->chmod_or_chown("/NONE"), -ENOENT);
  struct stat st {};
  ASSERT_EQ(folder->getattr("/NEW.TXT", st), 0);
  EXPECT_EQ(st.st_mtime, t - 1);
  ASSERT_EQ(folder->getattr("/DIR/A.TXT", st), 0);
  EXPECT_EQ(st.st_mtime, t + 99);
  ASSERT_EQ(folder->getattr("/DIR", st), 0);
  EXPECT_EQ(st.st_mtime, t + 99);
  folder.reset();
  std::int64_t mtime = 0;
  ASSERT_TRUE(vol->get("NEW.TXT", &mtime));
  EXPECT_EQ(mtime, t - 1);
  ASSERT_TRUE(vol->get("DIR/A.TXT", &mtime));
  EXPECT_EQ(mtime, t + 99);
  expect_clean();
}

TEST_F(CardFolderWriteTest, RenamesWithinAndAcrossDirectoriesKeepTheBytesAndReplaceAFileOfTheNewName) {
  make();
  ASSERT_TRUE(vol->mkdir("Nagrania"));
  ASSERT_TRUE(vol->mkdir("Nagrania/Stare"));
  ASSERT_TRUE(vol->mkdir("Inny katalog"));
  const std::string a = make_pc_file(pc + "a", 30000, 1), b = make_pc_file(pc + "b", 7000, 2),
                    c = make_pc_file(pc + "c", 100, 3), e = make_pc_file(pc + "e", 0, 4);
  ASSERT_TRUE(vol->put_file(pc + "a", "Nagrania/Pierwsze nagranie.wav"));
  ASSERT_TRUE(vol->put_file(pc + "b", "DRUGIE.WAV"));
  ASSERT_TRUE(vol->put_file(pc + "c", "Nagrania/zastąpiony.txt"));
  ASSERT_TRUE(vol->put_file(pc + "e", "PUSTY.TXT"));
  std::int64_t a_time = 0;
  ASSERT_TRUE(vol->get("Nagrania/Pierwsze nagranie.wav", &a_time));
  serve();
  struct Case {
    std::string from, to;
    int want;
  };
  // The cases run in order and build on one another: DRUGIE.WAV moves into Nagrania, and from
  // there replaces zastąpiony.txt, which is why that name ends up with b's bytes. Stare must
  // already be Dawne when the move to another directory is tried.
  const Case cases[] = {
      {"/Nagrania/Pierwsze nagranie.wav", "/Nagrania/Pierwsze i ostatnie.wav", 0},  // in its directory
      {"/DRUGIE.WAV", "/Nagrania/Drugie z korzenia.wav", 0},                        // across
      {"/Nagrania/Drugie z korzenia.wav", "/Nagrania/zastąpiony.txt", 0},           // replacing a file
      {"/PUSTY.TXT", "/Inny katalog/pusty.txt", 0},                                 // an empty file
      {"/Nagrania/Stare", "/Nagrania/Dawne", 0},                                    // a directory in its own
      {"/Nagrania/Dawne", "/Inny katalog/Dawne", -EXDEV},                           // mv copies it instead
      {"/Nagrania/Pierwsze i ostatnie.wav", "/Inny katalog", -EISDIR},
      {"/Inny katalog", "/Nagrania/zastąpiony.txt", -ENOTDIR},
      {"/Nagrania/Pierwsze i ostatnie.wav", "/Nagrania/a:b", -EINVAL},
      {"/Brak", "/Nowy", -ENOENT},
  };
  for (const Case& k : cases) EXPECT_EQ(folder->rename(k.from.c_str(), k.to.c_str(), false), k.want) << k.from;
  // The last argument forbids replacing, so the existing target is refused. With false the same
  // call would have overwritten the file that the check of a's bytes reads below.
  EXPECT_EQ(folder->rename("/Nagrania/zastąpiony.txt", "/Nagrania/Pierwsze i ostatnie.wav", true), -EEXIST);
  struct stat st {};
  for (const char* gone : {"/DRUGIE.WAV", "/Nagrania/Pierwsze nagranie.wav", "/Nagrania/Stare", "/PUSTY.TXT"})
    EXPECT_EQ(folder->getattr(gone, st), -ENOENT) << gone;
  folder.reset();
  std::int64_t mtime = 0;
  // This file was also the source of two refused renames, so finding it whole shows that a refusal
  // leaves the source alone.
  EXPECT_EQ(vol->get("Nagrania/Pierwsze i ostatnie.wav", &mtime), a);
  EXPECT_EQ(mtime, a_time) << "a new name keeps the time";
  EXPECT_EQ(vol->get("Nagrania/zastąpiony.txt"), b);
  EXPECT_EQ(vol->get("Inny katalog/pusty.txt"), e);
  EXPECT_FALSE(vol->get("Nagrania/Drugie z korzenia.wav"));
  EXPECT_EQ(vol->mdir("Nagrania/Dawne").code, 0);
  EXPECT_NE(vol->mdir("Nagrania/Stare").code, 0);
  expect_clean();
}

// rename(2) onto a file of the name in another case replaces that file, whichever letters differ.
TEST_F(CardFolderWriteTest, ARenameOntoAFileOfTheNameInAnotherCaseReplacesIt) {
  make();
  // Both moved files hold the same 3000 bytes and both targets 5000 others, so one comparison
  // value tells for either name whether the file was replaced.
  const std::string moved = make_pc_file(pc + "x", 3000, 8);
  ASSERT_TRUE(vol->put_file(pc + "x", "x.txt"));
  ASSERT_TRUE(vol->put_file(pc + "x", "y.txt"));
  make_pc_file(pc + "old", 5000, 9);
  ASSERT_TRUE(vol->put_file(pc + "old", "Żaba.txt"));
  ASSERT_TRUE(vol->put_file(pc + "old", "Kot.txt"));
  serve();
  // The two renames differ in their letters: this one needs ż to match Ż, the next one plain ASCII
  // letters.
  EXPECT_EQ(folder->rename("/x.txt", "/żaba.txt", false), 0);
  EXPECT_EQ(folder->rename("/y.txt", "/KOT.TXT", false), 0);
  folder.reset();
  const Outcome listing = vol->sh("mdir -b " + vol->on(""));
  std::vector<std::string> names;
  std::istringstream lines(listing.output);
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  // Sorted by bytes, K comes before the first UTF-8 byte of Ż or ż, so KOT.TXT is at index 0 and
  // the other name at 1. Exactly two names means that the sources are gone and that no target
  // stands beside its twin.
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 2u) << listing.output;
  EXPECT_EQ(names[0], "::/KOT.TXT");
  EXPECT_TRUE(names[1] == "::/Żaba.txt" || names[1] == "::/żaba.txt") << names[1];
  // Dropping the first three characters removes mdir's "::/" and leaves the path vol takes.
  EXPECT_EQ(vol->get(names[1].substr(3)), moved);
  EXPECT_EQ(vol->get("KOT.TXT"), moved);
  expect_clean();
}

TEST_F(CardFolderWriteTest, AReadOnlyFolderRefusesEveryChangeWithErofs) {
  make();
  ASSERT_TRUE(vol->put("A.TXT", 100));
  serve({}, CardFolder::Access::read_only);
  std::uint64_t h = 0;
  // The refusal has to come from create and open themselves; a program told only at the close
  // would have written its bytes for nothing. A.TXT exists, so -EROFS below is not a missing file
  // in disguise.
  EXPECT_EQ(folder->create("/B.TXT", h), -EROFS);
  EXPECT_EQ(folder->open("/A.TXT", O_WRONLY, h), -EROFS);
  EXPECT_EQ(folder->mkdir("/D"), -EROFS);
  EXPECT_EQ(folder->unlink("/A.TXT"), -EROFS);
  EXPECT_EQ(folder->truncate("/A.TXT", 0, nullptr), -EROFS);
  EXPECT_EQ(folder->utimens("/A.TXT", 1700000000), -EROFS);
  struct statvfs sv {};
  ASSERT_EQ(folder->statfs(sv), 0);
  EXPECT_TRUE(sv.f_flag & ST_RDONLY);
}

// The link goes down at each of several requests of a put that replaces a file: the close fails
// with EIO, every later call too, and the card holds the old file or the new one, whole, with no
// damage but lost clusters.
TEST_F(CardFolderWriteTest, ALinkLostDuringAPutFailsTheCloseWithEioAndLeavesTheOldFileOrTheNew) {
  int failed = 0;
  for (std::uint32_t after = 1; after <= 14; ++after) {
    SCOPED_TRACE(after);
    // The card is made afresh in each round, because the round before may have replaced A.BIN or
    // left lost clusters behind.
    make();
    const std::string old_bytes = make_pc_file(pc + "old", 40000, 7);
    const std::string new_bytes = make_pc_file(pc + "new", 60000, 8);
    ASSERT_TRUE(vol->put_file(pc + "old", "A.BIN"));
    const std::uint32_t base = mount_requests(vol->image());
    // The 1 is the root's read, which the getattr below uses up, so with after = 1 the link goes
    // down at the first request that follows it.
    serve({.disconnect_at = base + 1 + after});
    vs->ui.yes_no_cancel.assign(1, Answer::yes);
    struct stat st {};
    ASSERT_EQ(folder->getattr("/A.BIN", st), 0);
    const int closed = write_file("/A.BIN", new_bytes, 65536, O_WRONLY | O_TRUNC);
    // A late enough stop lies beyond the put's last request. Such a round proves nothing about a
    // lost link and is not counted.
    if (closed == 0) continue;  // the put was done before the link went
    ++failed;
    EXPECT_EQ(closed, -EIO);
    EXPECT_EQ(folder->getattr("/", st), -EIO);
    EXPECT_EQ(folder->mkdir("/D"), -EIO);
    folder.reset();
    vs.reset();
    const auto got = vol->get("A.BIN");
    ASSERT_TRUE(got);
    // Either file is right, as the stop may fall before or after the new one takes over; a mixture
    // or a shortened file is not.
    EXPECT_TRUE(*got == old_bytes || *got == new_bytes);
    vol->fsck();  // cuts the volume out of the card
    EXPECT_EQ(remarks_beyond_lost_clusters(vol->image() + ".part"), std::vector<std::string>{});
  }
  // Without this the test would pass even if no put was ever interrupted. At least 9 of the 14
  // rounds must have failed at the close.
  EXPECT_GT(failed, 8) << "the link went down during most of the puts";
}

}  // namespace
}  // namespace vem::test
