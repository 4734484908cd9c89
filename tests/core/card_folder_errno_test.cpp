// What the folder's calls answer where the card or the drive lets a put down, or a time cannot be
// packed: the errno of each, the card judged by mtools and fsck.fat; and what a file being
// written reads back before its close.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <string>

#include "folder/card_folder.h"
#include "support/fault_judge.h"
#include "support/tool_card_test.h"

namespace vem::test {
namespace {

class CardFolderErrnoTest : public ToolCardTest {
 protected:
  void serve(emu::Faults faults = {}) {
    mount(faults);
    vs->ui.yes_no_cancel.assign(16, Answer::yes);  // a file written over is replaced, as the server answers
    folder = std::make_unique<CardFolder>(vs->s(), log, CardFolder::Access::read_write, dir);
  }
  int create_with(const std::string& path, const std::string& bytes) {
    std::uint64_t h = 0;
    if (const int made = folder->create(path.c_str(), h); made != 0) return made;
    const long w = bytes.empty() ? 0 : folder->write(h, bytes.data(), bytes.size(), 0);
    const int closed = folder->flush(h);
    folder->release(h);
    return w < 0 ? static_cast<int>(w) : closed;
  }
  void expect_clean() {
    folder.reset();
    const Outcome fsck = vol->fsck();
    EXPECT_TRUE(ToolVolume::clean(fsck)) << fsck.output;
  }

  ServerLog log;
  std::unique_ptr<CardFolder> folder;
};

// A put that runs out of clusters in the middle of its data is ENOSPC, and the card keeps no part
// of it; the folder goes on.
TEST_F(CardFolderErrnoTest, APutThatRunsOutOfClustersIsEnospc) {
  make(4400, 1);  // about 2 MB
  serve();
  const std::string big = make_pc_file(pc + "big", 3 << 20, 3);
  EXPECT_EQ(create_with("/Za duzy.bin", big), -ENOSPC);
  struct stat st {};
  EXPECT_EQ(folder->getattr("/Za duzy.bin", st), -ENOENT);
  EXPECT_EQ(create_with("/maly.txt", "maly"), 0);
  folder.reset();
  EXPECT_EQ(vol->get("maly.txt"), "maly");
  expect_clean();
}

// The drive not ready at each request of a create and its put in turn: the call that meets it
// fails with EIO (never with another errno, never as done), and the card holds the file whole
// or not at all.
TEST_F(CardFolderErrnoTest, APutTheDriveRefusesAtAnyRequestIsEio) {
  make();
  const std::string bytes = make_pc_file(pc + "n", 20000, 4);
  serve();
  const std::uint32_t before = vs->recorder().sector_requests();
  ASSERT_EQ(create_with("/Nowy.bin", bytes), 0);
  const std::uint32_t requests = vs->recorder().sector_requests() - before;
  folder.reset();
  int refused = 0;
  for (std::uint32_t k = 1; k <= requests; ++k) {
    make();
    emu::Faults faults;
    mount();
    faults.not_ready_at = vs->recorder().sector_requests() + k;
    serve(faults);
    const int result = create_with("/Nowy.bin", bytes);
    EXPECT_TRUE(result == 0 || result == -EIO) << "request " << k << ": " << result;
    refused += result == -EIO;
    folder.reset();
    const auto kept = vol->get("Nowy.bin");
    EXPECT_TRUE(!kept || *kept == bytes || (result != 0 && kept->empty())) << "request " << k;
    if (result == 0) {
      EXPECT_EQ(kept, bytes) << "request " << k;
    }
  }
  EXPECT_GT(refused, 0);
}

// A mkdir in a full subdirectory, the drive not ready at each of its requests in turn (its growth
// by a cluster among them): EIO (the directory made or not) or done, never ENOSPC, which would
// say the card is full.
TEST_F(CardFolderErrnoTest, AMkdirWhoseGrowthTheDriveRefusesIsEioNotEnospc) {
  make(20000, 2);  // 32 entries a cluster
  ASSERT_TRUE(vol->mkdir("PELNY"));
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(vol->put("PELNY/F" + std::to_string(i) + ".TXT", 10));
  const std::string pristine = slurp(vol->image());
  serve();
  const std::uint32_t before = vs->recorder().sector_requests();
  ASSERT_EQ(folder->mkdir("/PELNY/Nowy katalog"), 0);
  const std::uint32_t requests = vs->recorder().sector_requests() - before;
  folder.reset();
  ASSERT_EQ(vol->chain_of("PELNY").size(), 2u);
  for (std::uint32_t k = 1; k <= requests; ++k) {
    std::ofstream(vol->image(), std::ios::binary | std::ios::trunc) << pristine;
    mount();
    emu::Faults faults;
    faults.not_ready_at = vs->recorder().sector_requests() + k;
    serve(faults);
    const int result = folder->mkdir("/PELNY/Nowy katalog");
    EXPECT_TRUE(result == 0 || result == -EIO) << "request " << k << ": " << result;
    folder.reset();
    if (result == 0) {
      EXPECT_EQ(vol->mdir("PELNY/Nowy katalog").code, 0) << "request " << k;
    }
    vol->fsck();  // cuts the volume out of the image for the judge
    EXPECT_EQ(remarks_beyond_lost_clusters(vol->image() + ".part"), std::vector<std::string>{}) << "request " << k;
  }
}

// A change in place: single bytes written into an existing file, without truncating it, are on
// the card, the rest of the file as it was.
TEST_F(CardFolderErrnoTest, SingleBytesWrittenIntoAnExistingFileChangeTheCard) {
  make();
  std::string bytes = make_pc_file(pc + "a", 9000, 1);
  ASSERT_TRUE(vol->put_file(pc + "a", "Nagranie.wav"));
  serve();
  for (const std::uint64_t at : {0u, 4500u, 8999u, 9000u}) {
    if (at == bytes.size()) bytes += '!';
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    std::uint64_t h = 0;
    ASSERT_EQ(folder->open("/Nagranie.wav", O_WRONLY, h), 0);
    EXPECT_EQ(folder->write(h, &bytes[at], 1, at), 1) << at;
    EXPECT_EQ(folder->flush(h), 0) << at;
    folder->release(h);
  }
  folder.reset();
  EXPECT_EQ(vol->get("Nagranie.wav"), bytes);
  expect_clean();
}

// A handle opened before its file was renamed writes the file under its new name.
TEST_F(CardFolderErrnoTest, AWriteThroughAHandleOpenedBeforeARenameLandsUnderTheNewName) {
  make();
  ASSERT_TRUE(vol->mkdir("Nagrania"));
  make_pc_file(pc + "a", 5000, 2);
  ASSERT_TRUE(vol->put_file(pc + "a", "Stara nazwa.wav"));
  serve();
  std::uint64_t h = 0;
  ASSERT_EQ(folder->open("/Stara nazwa.wav", O_WRONLY | O_TRUNC, h), 0);
  ASSERT_EQ(folder->rename("/Stara nazwa.wav", "/Nagrania/Nowa nazwa.wav", false), 0);
  const std::string fresh = "nowe bajty";
  EXPECT_EQ(folder->write(h, fresh.data(), fresh.size(), 0), static_cast<long>(fresh.size()));
  EXPECT_EQ(folder->flush(h), 0);
  folder->release(h);
  folder.reset();
  EXPECT_EQ(vol->get("Nagrania/Nowa nazwa.wav"), fresh);
  EXPECT_FALSE(vol->get("Stara nazwa.wav").has_value());
  expect_clean();
}

// A name that is another entry's 8.3 alias is taken: a file moved onto a file's alias is EEXIST,
// onto a directory's EISDIR, as for the entries' own names; the card is left as it was.
TEST_F(CardFolderErrnoTest, ARenameOntoAnotherEntrysAliasIsRefusedByThatEntrysKind) {
  make();
  ASSERT_TRUE(vol->put("A.TXT", 10));
  ASSERT_TRUE(vol->put("Dlugi plik.txt", 20));
  ASSERT_TRUE(vol->mkdir("Dlugi katalog"));
  const std::string before = slurp(vol->image());
  serve();
  const struct {
    const char* to;
    int want;
  } cases[] = {{"/DLUGIP~1.TXT", -EEXIST}, {"/dlugip~1.txt", -EEXIST}, {"/DLUGIK~1", -EISDIR}};
  for (const auto& c : cases) EXPECT_EQ(folder->rename("/A.TXT", c.to, false), c.want) << c.to;
  folder.reset();
  EXPECT_TRUE(slurp(vol->image()) == before);
  EXPECT_EQ(vol->get("A.TXT")->size(), 10u);
}

// A time no packed date holds is refused, the entry's time left as it was.
TEST_F(CardFolderErrnoTest, ATimeOutsideWhatAnEntryCanHoldIsEinval) {
  make();
  ASSERT_TRUE(vol->put("A.TXT", 10));
  serve();
  struct stat before {};
  ASSERT_EQ(folder->getattr("/A.TXT", before), 0);
  const struct {
    std::time_t t;
    int want;
  } cases[] = {{315532800 - 86400, -EINVAL} /* 1979 */, {4354819200 + 86400, -EINVAL} /* 2108 */, {1700000000, 0}};
  for (const auto& c : cases) EXPECT_EQ(folder->utimens("/A.TXT", c.t), c.want) << c.t;
  expect_clean();
}

// What was written through a handle reads back through it before the file is on the card.
TEST_F(CardFolderErrnoTest, AFileBeingWrittenReadsBackWhatWasWritten) {
  make();
  serve();
  const std::string bytes = make_pc_file(pc + "w", 70000, 5);
  std::uint64_t h = 0;
  ASSERT_EQ(folder->create("/Pisany.bin", h, O_RDWR | O_CREAT | O_TRUNC), 0);
  ASSERT_EQ(folder->write(h, bytes.data(), bytes.size(), 0), static_cast<long>(bytes.size()));
  std::string back(bytes.size(), '\0');
  EXPECT_EQ(folder->read(h, back.data(), back.size(), 0), static_cast<long>(bytes.size()));
  EXPECT_TRUE(back == bytes);
  EXPECT_EQ(folder->flush(h), 0);
  folder->release(h);
  folder.reset();
  EXPECT_EQ(vol->get("Pisany.bin"), bytes);
}

}  // namespace
}  // namespace vem::test
