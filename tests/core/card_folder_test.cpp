// The folder's calls on a card that mtools made, served from the in-process emulator: names,
// attributes, reads in place with their read-ahead, the free space, the answers to calls that
// cannot be served, and what a failing link leaves.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/cp1250.h"
#include "folder/card_folder.h"
#include "folder/fat_time.h"
#include "folder/folder_names.h"
#include "link/sector_transfers.h"
#include "support/fat_image.h"
#include "support/hostile_card.h"
#include "support/tool_card_test.h"

namespace vem::test {
namespace {

// Names come back in card order, one for each entry. A slash or a NUL becomes an underscore, which
// can make two names equal, so the check for duplicates has to follow the replacement: "a/b" takes
// a_b first and the card's real a_b ends as a_b~2.
TEST(FolderNames, EveryEntryGetsANameOfItsOwnThatAFolderCanHold) {
  struct Case {
    std::vector<std::string> card;
    std::vector<std::string> folder;
  };
  // The NUL case gives its length of 6, since a plain literal would end at the NUL. In the fourth
  // case the second and third "same" take ~2 and ~3; the card's own "same~2" then finds its name
  // taken and gets a suffix of its own, same~2~2. A suffixed name therefore counts as used for the
  // entries after it.
  const Case cases[] = {
      {{"Nagrania", "zażółć.wav"}, {"Nagrania", "zażółć.wav"}},
      {{"a/b.txt", "/abs", std::string("nul\0in", 6)}, {"a_b.txt", "_abs", "nul_in"}},
      {{"", ".", ".."}, {"_", "_.", "_.."}},
      {{"same", "same", "same", "same~2"}, {"same", "same~2", "same~3", "same~2~2"}},
      {{"a/b", "a_b"}, {"a_b", "a_b~2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(folder_names(c.card), c.folder);
}

TEST(FatTime, PackedTimesAreLocalTimesInTwoSecondSteps) {
  struct Case {
    std::uint16_t time, date;
    int year, month, day, hour, minute, second;
  };
  // Time packs hour, minute and half the seconds from bit 11, 5 and 0; date packs years since
  // 1980, month and day from bit 9, 5 and 0. A seconds field of 15 thus means 30, and 29 gives 58.
  // The 2107 case fills the seven year bits, 127 being the largest value they hold.
  const Case cases[] = {
      {(13 << 11) | (45 << 5) | 15, ((2024 - 1980) << 9) | (7 << 5) | 15, 2024, 7, 15, 13, 45, 30},
      {(23 << 11) | (59 << 5) | 29, ((2107 - 1980) << 9) | (12 << 5) | 31, 2107, 12, 31, 23, 59, 58},
      {0, (1 << 5) | 1, 1980, 1, 1, 0, 0, 0},
      {0, 0, 1980, 1, 1, 0, 0, 0},  // month and day 0, as some writers leave them
  };
  for (const Case& c : cases) {
    // The result goes back through localtime_r, so the fields compare equal in whatever time zone
    // the test runs. The additions below undo struct tm's own counting, years from 1900 and months
    // from 0.
    const std::time_t t = fat_time_to_unix(c.time, c.date);
    std::tm got{};
    ASSERT_NE(localtime_r(&t, &got), nullptr);
    EXPECT_EQ(got.tm_year + 1900, c.year);
    EXPECT_EQ(got.tm_mon + 1, c.month);
    EXPECT_EQ(got.tm_mday, c.day);
    EXPECT_EQ(got.tm_hour, c.hour);
    EXPECT_EQ(got.tm_min, c.minute);
    EXPECT_EQ(got.tm_sec, c.second);
  }
}

// The session belongs to the base class and the folder to this one, so on destruction the folder
// goes first, then the log, then the session. The folder is built from the other two, so keep the
// log declared before it.
class CardFolderTest : public ToolCardTest {
 protected:
  void serve(emu::Faults faults = {}) {
    mount(faults);
    // No access is named here, and the folder this gives is a read-only one: the tests below
    // expect -EROFS from a writing open and ST_RDONLY from statfs.
    folder = std::make_unique<CardFolder>(vs->s(), log);
  }
  // The bytes of a file read through the folder in pieces of `piece` bytes; err gets the first
  // failure.
  std::string read_all(const std::string& path, std::size_t piece, int& err) {
    std::uint64_t h = 0;
    err = folder->open(path.c_str(), O_RDONLY, h);
    if (err != 0) return {};
    std::string out;
    std::vector<char> buf(piece);
    for (;;) {
      // The bytes gathered so far are the next offset, so a short read is simply continued from
      // where it stopped. 300001 bytes in pieces of 131072 come as 131072, 131072 and 37857, then
      // a 0 that ends the loop. On a failure the bytes read before it are still returned, so
      // callers look at err as well as at the string.
      const long n = folder->read(h, buf.data(), piece, out.size());
      if (n < 0) err = static_cast<int>(n);
      if (n <= 0) break;
      out.append(buf.data(), static_cast<std::size_t>(n));
    }
    folder->release(h);
    return out;
  }
  std::map<std::string, struct stat> listing(const std::string& path, int& err) {
    std::map<std::string, struct stat> out;
    // Entries are keyed by name, so two entries shown under one name would collapse into one. The
    // tests that compare the map's size rely on this to notice such a clash.
    err = folder->readdir(path.c_str(), [&](const std::string& name, const struct stat& st) { out[name] = st; });
    return out;
  }
  // The count runs from the start of the session and includes the mount, so tests take the
  // difference of two readings.
  std::uint32_t requests() { return vs->recorder().sector_requests(); }

  ServerLog log;
  std::unique_ptr<CardFolder> folder;
};

TEST_F(CardFolderTest, ShowsTheTreeWithLongAndPolishNamesSizesAndTimesAsMtoolsWroteThem) {
  make();
  ASSERT_TRUE(vol->mkdir("Nagrania długie"));
  ASSERT_TRUE(vol->mkdir("Nagrania długie/Zażółć gęślą"));
  ASSERT_TRUE(vol->put("Nagrania długie/Zażółć gęślą/Jaźń nagranie 1.wav", 70000));
  ASSERT_TRUE(vol->put("Nagrania długie/krótki opis.txt", 10));
  ASSERT_TRUE(vol->put("PUSTY.TXT", 0));
  serve();
  int err = 0;
  const auto root = listing("/", err);
  ASSERT_EQ(err, 0);
  // The names are compared as a set, which leaves the order of the listing open, and the two dot
  // entries are dropped here because the next check looks for them.
  EXPECT_EQ((std::set<std::string>{"Nagrania długie", "PUSTY.TXT"}), [&] {
    std::set<std::string> names;
    for (const auto& [name, st] : root)
      if (name != "." && name != "..") names.insert(name);
    return names;
  }());
  EXPECT_TRUE(root.contains(".") && root.contains(".."));
  const auto sub = listing("/Nagrania długie", err);
  ASSERT_EQ(err, 0);
  EXPECT_TRUE(sub.contains("Zażółć gęślą"));
  EXPECT_TRUE(sub.contains("krótki opis.txt"));
  EXPECT_FALSE(sub.contains("ZAZOL~1")) << "a name with a long name shows only the long name";

  struct File {
    std::string path;
    std::size_t size;
  };
  for (const File& f : {File{"Nagrania długie/Zażółć gęślą/Jaźń nagranie 1.wav", 70000},
                        File{"Nagrania długie/krótki opis.txt", 10}, File{"PUSTY.TXT", 0}}) {
    SCOPED_TRACE(f.path);
    struct stat st {};
    ASSERT_EQ(folder->getattr(("/" + f.path).c_str(), st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(static_cast<std::size_t>(st.st_size), f.size);
    std::int64_t mtime = 0;
    // mcopy's copy is the reference for both the bytes and the time, so the folder is held to what
    // mtools reads back and not to what the test believes it wrote.
    const auto want = vol->get(f.path, &mtime);
    ASSERT_TRUE(want);
    EXPECT_EQ(st.st_mtime, mtime);
    EXPECT_TRUE(same_bytes(read_all("/" + f.path, 4096, err), *want));
    EXPECT_EQ(err, 0);
  }
  struct stat st {};
  ASSERT_EQ(folder->getattr("/Nagrania długie/Zażółć gęślą", st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(CardFolderTest, ReadsInPiecesOfAnySizeGiveTheFileAsMcopyReadsIt) {
  make();
  ASSERT_TRUE(vol->put("BIG.BIN", 300001));
  serve();
  const auto want = vol->get("BIG.BIN");
  ASSERT_TRUE(want);
  // 1000 is no multiple of a sector, so its pieces start and end inside sectors; 1 << 20 is larger
  // than the file, so the first read comes back short with all 300001 bytes and the second gives
  // 0.
  for (const std::size_t piece : {std::size_t{1000}, std::size_t{4096}, std::size_t{131072}, std::size_t{1} << 20}) {
    SCOPED_TRACE(piece);
    int err = 0;
    EXPECT_TRUE(same_bytes(read_all("/BIG.BIN", piece, err), *want));
    EXPECT_EQ(err, 0);
  }
  // A read in the middle, away from any window read before.
  std::uint64_t h = 0;
  ASSERT_EQ(folder->open("/BIG.BIN", O_RDONLY, h), 0);
  std::vector<char> buf(777);
  ASSERT_EQ(folder->read(h, buf.data(), buf.size(), 250000), 777);
  EXPECT_EQ(std::string(buf.data(), buf.size()), want->substr(250000, 777));
  // Offset 300001 equals the size, so nothing is left and the answer is 0, not an error. One byte
  // earlier, the 777 bytes asked for shrink to the single one that remains.
  EXPECT_EQ(folder->read(h, buf.data(), buf.size(), 300001), 0) << "at the end";
  EXPECT_EQ(folder->read(h, buf.data(), buf.size(), 300000), 1);
  folder->release(h);
}

// The first read fetches what it asks, and reads that follow on grow the window in whole chunks:
// one request more than a copy of the whole file, the first read's own.
TEST_F(CardFolderTest, ASequentialReadInSmallPiecesMakesOneRequestMoreThanACopyOfTheWholeFile) {
  make();
  constexpr std::size_t kSize = 1 << 20;
  ASSERT_TRUE(vol->put("LONG.BIN", kSize));
  const std::vector<std::uint32_t> chain = vol->chain_of("LONG.BIN");
  ASSERT_FALSE(chain.empty());
  // The request count expected at the end holds for a file in one piece. The last cluster less the
  // first, plus one, equals the length of the chain when the clusters follow one another without a
  // gap.
  ASSERT_EQ(chain.back() - chain.front() + 1, chain.size()) << "the file lies in one run";
  serve();
  struct stat st {};
  ASSERT_EQ(folder->getattr("/LONG.BIN", st), 0);  // the root is read before the count starts
  const std::uint32_t before = requests();
  int err = 0;
  EXPECT_EQ(read_all("/LONG.BIN", 4096, err).size(), kSize);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(requests() - before, requests_for(kSize / kSector) + 1);
}

TEST_F(CardFolderTest, AFirstReadCostsOneRequestOfAboutItsSizeAndReadsThatFollowOnGrowTheWindow) {
  make();
  constexpr std::size_t kSize = 1 << 20;
  ASSERT_TRUE(vol->put("LONG.BIN", kSize));
  serve();
  const auto want = vol->get("LONG.BIN");
  ASSERT_TRUE(want);
  struct Read {
    std::uint64_t offset;
    std::size_t size;
  };
  struct Case {
    const char* what;
    std::vector<Read> reads;
    std::uint32_t requests;
  };
  // The counts add up over a case's reads. In the fourth, the second read ends at 4096 + 49152 =
  // 53248, just where the third begins, so the requests are 1 for the 8 sectors, 1 for the chunk
  // and 2 for the two chunks: 4. In the last, going back to the header is no read that follows on,
  // and it costs a request of its own.
  const Case cases[] = {
      {"a header", {{0, 4096}}, 1},
      {"a header read in two, within the first read's 8 sectors", {{0, 100}, {100, 3000}}, 1},
      {"a header, then the next page: one chunk more", {{0, 4096}, {4096, 4096}}, 2},
      {"pages that follow on: 8 sectors, 1 chunk, then 2 chunks", {{0, 4096}, {4096, 49152}, {53248, 4096}}, 4},
      {"64 KiB at once: 128 sectors", {{0, 65536}}, 2},
      {"a piece in the middle", {{500000, 100}}, 1},
      {"a piece in the middle, then the header", {{500000, 100}, {0, 4096}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint64_t h = 0;
    // A new handle for each case starts without a window. The second case reads bytes the first
    // one already fetched and must still cost a request. The count starts after the open, so
    // looking up the path is not part of it.
    ASSERT_EQ(folder->open("/LONG.BIN", O_RDONLY, h), 0);
    const std::uint32_t before = requests();
    for (const Read& r : c.reads) {
      std::vector<char> buf(r.size);
      ASSERT_EQ(folder->read(h, buf.data(), r.size, r.offset), static_cast<long>(r.size));
      EXPECT_EQ(std::string(buf.data(), r.size), want->substr(r.offset, r.size));
    }
    EXPECT_EQ(requests() - before, c.requests);
    folder->release(h);
  }
}

TEST_F(CardFolderTest, CallsThatCannotBeServedGetTheirErrno) {
  make();
  ASSERT_TRUE(vol->mkdir("DIR"));
  ASSERT_TRUE(vol->put("DIR/FILE.TXT", 100));
  serve();
  struct stat st {};
  std::uint64_t h = 0;
  int err = 0;
  EXPECT_EQ(folder->getattr("/NONE", st), -ENOENT);
  EXPECT_EQ(folder->getattr("/DIR/NONE", st), -ENOENT);
  // A path that goes on past a file is told apart from a name that is missing: the first is
  // -ENOTDIR, the second -ENOENT.
  EXPECT_EQ(folder->getattr("/DIR/FILE.TXT/X", st), -ENOTDIR);
  EXPECT_EQ(folder->open("/DIR", O_RDONLY, h), -EISDIR);
  EXPECT_EQ(folder->open("/NONE", O_RDONLY, h), -ENOENT);
  listing("/DIR/FILE.TXT", err);
  EXPECT_EQ(err, -ENOTDIR);
  // O_RDONLY | O_TRUNC is in the list because it asks for reading yet would cut the file, so
  // looking at the access mode alone would let a change through.
  for (const int flags : {O_WRONLY, O_RDWR, O_RDONLY | O_TRUNC})
    EXPECT_EQ(folder->open("/DIR/FILE.TXT", flags, h), -EROFS) << flags;
  EXPECT_EQ(folder->getattr("/dir/file.txt", st), 0) << "names are matched as FAT matches them, without case";
}

TEST_F(CardFolderTest, TheFreeSpaceIsWhatMtoolsCountsAndTheSizeTheVolumes) {
  make();
  ASSERT_TRUE(vol->put("A.BIN", 200000));
  serve();
  struct statvfs sv {};
  ASSERT_EQ(folder->statfs(sv), 0);
  const Outcome mdir = vol->mdir("");
  const auto at = mdir.output.find(" bytes free");
  ASSERT_NE(at, std::string::npos) << mdir.output;
  std::string digits;
  // mdir groups the digits of its number, so they are collected one by one from the start of the
  // line up to " bytes free". Were that the first line, rfind would give npos, and adding 1 wraps
  // it to 0, the start of the text.
  for (std::size_t i = mdir.output.rfind('\n', at) + 1; i < at; ++i)
    if (std::isdigit(static_cast<unsigned char>(mdir.output[i]))) digits += mdir.output[i];
  EXPECT_EQ(std::uint64_t{sv.f_bavail} * sv.f_bsize, std::stoull(digits));
  EXPECT_EQ(sv.f_bsize, vol->sec_per_clus() * 512);
  EXPECT_TRUE(sv.f_flag & ST_RDONLY);
}

TEST_F(CardFolderTest, NamesOfAHostileCardAreShownSafelyAndReadAsTheirFiles) {
  dir = fresh_dir("CardFolderHostile");
  const std::map<std::string, std::string> data = make_hostile_card(dir + "card.img");
  // This card is not made through vol, so the session and the folder are set up by hand instead of
  // through serve().
  vs = std::make_unique<VolumeSession>(dir + "card.img");
  ASSERT_TRUE(vs->mount());
  folder = std::make_unique<CardFolder>(vs->s(), log);
  int err = 0;
  const auto root = listing("/", err);
  ASSERT_EQ(err, 0);
  // The two extra entries are "." and "..". As the listing is a map, this size also proves that no
  // two of the card's names were shown as one.
  EXPECT_EQ(root.size(), hostile_files().size() + 2);
  for (const HostileFile& f : hostile_files()) {
    // The shown name is worked out as the folder does it, slashes turned into underscores, while
    // the expected bytes are still looked up under the card's own name.
    std::string shown = f.name;
    for (char& c : shown)
      if (c == '/') c = '_';
    SCOPED_TRACE(shown);
    ASSERT_TRUE(root.contains(shown));
    EXPECT_TRUE(same_bytes(read_all("/" + shown, 4096, err), data.at(f.name)));
    EXPECT_EQ(err, 0);
  }
}

// mtools set to code page 1250, as Windows with its OEM code page, writes aliases whose first byte
// is above 0x7F: each such file is listed, with its long name or its 8.3 name, and reads whole.
TEST_F(CardFolderTest, AFileWhoseAliasBeginsWithAHighByteIsListedInTheFolderAndTheWindow) {
  make();
  vol->use_codepage(1250);
  ASSERT_TRUE(vol->put("Świąteczny ślub.wav", 5000));
  ASSERT_TRUE(vol->put("ŚLUB.WAV", 3000));  // an 8.3 name alone, its first byte 0x8C
  ASSERT_TRUE(vol->put("zwykły.txt", 10));
  serve();
  // The list box holds code page 1250 bytes, in which 0x8C is Ś and 0xA3 is Ł. The escapes end
  // where they should because the L and the Y after them are no hex digits. The window shows the
  // stored capitals of the third file, whereas the folder below gives it in small letters.
  EXPECT_EQ(vs->form().items("ListBox1"),
            (std::vector<std::string>{"\x8CLUB    .WAV / 3k0", w1250("Świąteczny ślub.wav / 5k0"),
                                      "ZWYK\xA3Y  .TXT /  10"}))
      << "mtools keeps zwykły.txt as an 8.3 name with its case flags";
  int err = 0;
  const auto root = listing("/", err);
  ASSERT_EQ(err, 0);
  for (const std::string name : {"Świąteczny ślub.wav", "ŚLUB.WAV", "zwykły.txt"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(root.contains(name));
    const auto want = vol->get(name);
    ASSERT_TRUE(want);
    EXPECT_TRUE(same_bytes(read_all("/" + name, 4096, err), *want));
    EXPECT_EQ(err, 0);
  }
}

// A damaged or hostile card holds names that are one name to FAT: each is shown, and a path finds
// the entry of its exact name before one that differs only in case.
TEST_F(CardFolderTest, OfNamesThatDifferOnlyInCaseThePathFindsItsExactOne) {
  dir = fresh_dir("CardFolderCaseTwins");
  FatImage img(dir + "card.img", 30000);
  img.add(0, {.lba = 63, .sectors = 20000, .sec_per_clus = 1});
  // The upper-case twin comes first in the directory. That order decides the third case below:
  // /Twin.Txt equals neither name exactly, so the first entry that matches without case is opened
  // and reads UPPER.
  img.root_entries(entries([](DirWriter& w) {
    w.put(short_entry("TWIN    TXT", 0x20, 3, 5));
    w.named("twin.txt", "TWIN~1  TXT", 0x20, 4, 5);
    w.named("Żaba", "_ABA       ", 0x20, 5, 5);
  }));
  img.chain({3});
  img.chain({4});
  img.chain({5});
  // Each text is five characters long, the size given in its directory entry, and fits the single
  // cluster of its chain; the literal's closing zero is left out.
  for (const auto& [cluster, bytes] : {std::pair{3u, "UPPER"}, std::pair{4u, "lower"}, std::pair{5u, "frogs"}})
    img.write(img.cluster_lba(cluster), std::vector<std::uint8_t>(bytes, bytes + 5));
  vs = std::make_unique<VolumeSession>(dir + "card.img");
  ASSERT_TRUE(vs->mount());
  folder = std::make_unique<CardFolder>(vs->s(), log);
  int err = 0;
  const auto root = listing("/", err);
  EXPECT_TRUE(root.contains("TWIN.TXT") && root.contains("twin.txt") && root.contains("Żaba"));
  struct Case {
    std::string path, bytes;
  };
  // The last path shows that case is ignored beyond ASCII too: ż has to match Ż.
  for (const Case& c : {Case{"/TWIN.TXT", "UPPER"}, Case{"/twin.txt", "lower"}, Case{"/Twin.Txt", "UPPER"},
                        Case{"/żABA", "frogs"}}) {
    EXPECT_EQ(read_all(c.path, 4096, err), c.bytes) << c.path;
    EXPECT_EQ(err, 0) << c.path;
  }
}

// A damaged volume whose directory entries lead back up the tree: a walk down it never ends, so
// such an entry is refused where it is met.
TEST_F(CardFolderTest, ADirectoryEntryLeadingBackUpTheTreeIsRefusedWithEloop) {
  dir = fresh_dir("CardFolderLoop");
  FatImage img(dir + "card.img", 30000);
  img.add(0, {.lba = 63, .sectors = 20000, .sec_per_clus = 1});
  // LOOP is a sound directory at cluster 3, and its entry SELF points to cluster 3 again. ZERO is
  // a directory with first cluster 0. FILE.TXT has cluster 0 as well but is an empty file, so it
  // must not be refused: the rule is for directories.
  img.root_entries({short_entry("LOOP       ", 0x10, 3), short_entry("ZERO       ", 0x10, 0),
                    short_entry("FILE    TXT", 0x20, 0, 0)});
  img.chain({3});
  img.cluster_entries(3, {short_entry(".          ", 0x10, 3), short_entry("..         ", 0x10, 0),
                          short_entry("SELF       ", 0x10, 3), short_entry("INNER   TXT", 0x20, 0, 0)});
  vs = std::make_unique<VolumeSession>(dir + "card.img");
  ASSERT_TRUE(vs->mount());
  folder = std::make_unique<CardFolder>(vs->s(), log);
  struct stat st {};
  EXPECT_EQ(folder->getattr("/LOOP", st), 0);
  EXPECT_EQ(folder->getattr("/LOOP/INNER.TXT", st), 0);
  EXPECT_EQ(folder->getattr("/LOOP/SELF", st), -ELOOP);
  EXPECT_EQ(folder->getattr("/LOOP/SELF/INNER.TXT", st), -ELOOP);
  EXPECT_EQ(folder->getattr("/ZERO", st), -ELOOP) << "a directory at cluster 0 is the root again";
  EXPECT_EQ(folder->getattr("/FILE.TXT", st), 0);
  int err = 0;
  // Listing LOOP succeeds although it contains SELF: the bad entry is shown, and the refusal comes
  // when a path leads to it.
  const auto inner = listing("/LOOP", err);
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(inner.contains("INNER.TXT"));
  EXPECT_EQ(inner.size(), 4u) << "., .., SELF and INNER.TXT: the card's own dot entries are not shown again";
}

TEST_F(CardFolderTest, AChainShorterThanItsFileIsReadAsFarAsItGoesThenFailsRatherThanGiveZeros) {
  make(40000, 1);
  ASSERT_TRUE(vol->put("CUT.BIN", 5000));
  const std::vector<std::uint32_t> chain = vol->chain_of("CUT.BIN");
  // One sector to a cluster makes 5000 bytes take ten clusters of 512. Ending the chain at the
  // fourth leaves 4 * 512 = 2048 bytes within reach of a file that still claims 5000.
  ASSERT_EQ(chain.size(), 10u);
  vol->set_fat(chain[3], 0xFFFF);  // the chain ends after 2048 bytes
  // Read after the chain was cut, so this is what mcopy makes of the damaged file. Only the part
  // that the folder returned is compared with it.
  const auto want = vol->get("CUT.BIN");
  serve();
  int err = 0;
  const std::string got = read_all("/CUT.BIN", 1000, err);
  EXPECT_EQ(err, -EIO);
  // The pieces at 0 and 1000 end by byte 2000. The third would run to 3000, past the chain's 2048,
  // and fails as a whole, so its first 48 bytes are not handed out either.
  EXPECT_EQ(got.size(), 2000u) << "the pieces that lie wholly on the chain";
  ASSERT_TRUE(want);
  EXPECT_EQ(got, want->substr(0, got.size()));
}

// The mount's own requests on this card, so that a fault can be placed in the folder's.
std::uint32_t mount_requests(const std::string& image) {
  // A session without faults mounts the card and is thrown away. EXPECT is used since ASSERT
  // returns without a value and cannot stand in a function that returns one.
  VolumeSession probe(image);
  EXPECT_TRUE(probe.mount());
  return probe.recorder().sector_requests();
}

TEST_F(CardFolderTest, AReadTheLinkGarblesFailsWithEioAndTheNextReadWorks) {
  make();
  ASSERT_TRUE(vol->put("BIG.BIN", 1 << 20));
  const auto want = vol->get("BIG.BIN");
  ASSERT_TRUE(want);
  // The root's read, then the file's third window.
  serve({.wrong_reply_at = mount_requests(vol->image()) + 1 + 21});
  int err = 0;
  const std::string first = read_all("/BIG.BIN", 131072, err);
  EXPECT_EQ(err, -EIO);
  EXPECT_LT(first.size(), want->size());
  EXPECT_TRUE(same_bytes(first, want->substr(0, first.size())));
  // The fault strikes one request, so the second pass over the same file must find nothing left
  // over from the failed one, neither an error nor garbled bytes.
  EXPECT_TRUE(same_bytes(read_all("/BIG.BIN", 131072, err), *want));
  EXPECT_EQ(err, 0);
}

TEST_F(CardFolderTest, AnUnpluggedRecorderFailsEveryLaterCallWithEio) {
  make();
  ASSERT_TRUE(vol->mkdir("DIR"));
  ASSERT_TRUE(vol->put("BIG.BIN", 1 << 20));
  // The listing below uses up the one request after the mount, so the link goes down while the
  // file is being read.
  serve({.disconnect_at = mount_requests(vol->image()) + 1 + 5});
  int err = 0;
  listing("/", err);
  ASSERT_EQ(err, 0);
  read_all("/BIG.BIN", 131072, err);
  EXPECT_EQ(err, -EIO);
  struct stat st {};
  struct statvfs sv {};
  std::uint64_t h = 0;
  // From here on no call may answer from what the folder has kept, not even for the root, which
  // needs no entry to be looked up.
  EXPECT_EQ(folder->getattr("/", st), -EIO);
  EXPECT_EQ(folder->getattr("/BIG.BIN", st), -EIO) << "even what was read before";
  EXPECT_EQ(folder->open("/BIG.BIN", O_RDONLY, h), -EIO);
  EXPECT_EQ(folder->statfs(sv), -EIO);
  listing("/", err);
  EXPECT_EQ(err, -EIO);
}

}  // namespace
}  // namespace vem::test
