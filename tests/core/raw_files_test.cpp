// Buffer image files and sector image files.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "media/raw_files.h"
#include "model/outcome.h"
#include "records/packets.h"
#include "support/session_fixture.h"

namespace vem::test {
namespace {

// Drives the buffer image commands (Button8 saves, Button9 loads) and the sector image commands
// (Button19 reads sectors to a file, Button22 writes a file to sectors) against a fake recorder.
// Each test queues dialog answers in ui, dispatches a button, then checks the labels, the requests
// sent, the file on disk and the session's outcome. A dialog with no queued answer counts as
// cancelled, so the answers must be queued before the dispatch that uses them. File names are
// fixed and lie in one shared folder, so a test that checks the size of a file Read SEC extends
// first creates or removes that file.
std::string temp(const std::string& name) { return ::testing::TempDir() + "raw_" + name; }

// Byte i is i * 3 + seed, cut to eight bits, so a test can work out the content expected at any
// offset. Truncating matters because the names are reused, and the stream's destructor flushes the
// file before the caller dispatches a command that reads it.
void write_file(const std::string& path, std::size_t n, std::uint8_t seed) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  for (std::size_t i = 0; i < n; ++i) f.put(static_cast<char>(i * 3 + seed));
}

class RawFilesTest : public FakeSessionTest {
 protected:
  void SetUp() override {
    start();
    answer_like_recorder();
    // 2^20 sectors, well above the 700..7FF range most tests use. With zero here every write would
    // be refused as NOT_SEC, as the bounds test below shows.
    st().sec.Drive_secs = 1u << 20;
  }
};

// The result tests false for an empty string, a digit outside 0-F or a value above 32 bits:
// FFFFFFFF passes and 100000000, one more, does not. In the other direction six digits are a
// minimum width, so 700 is padded to 000700 while 1234567 keeps all seven.
TEST(RawFileTexts, HexadecimalLbasAndTheirNormalizedForm) {
  EXPECT_EQ(parse_hex_lba("7ff"), 0x7FFu);
  EXPECT_EQ(parse_hex_lba("FFFFFFFF"), 0xFFFFFFFFu);
  EXPECT_FALSE(parse_hex_lba("100000000"));
  EXPECT_FALSE(parse_hex_lba("12G"));
  EXPECT_FALSE(parse_hex_lba(""));
  EXPECT_EQ(lba_text(0x700), "000700");
  EXPECT_EQ(lba_text(0x1234567), "1234567");
  EXPECT_EQ(lba_text(0xFFFFFFFF), "FFFFFFFF");
}

TEST_F(RawFilesTest, BufferImageFileIsAlways131072BytesAndLoadsAtMostThat) {
  const std::string out = temp("buf.bin");
  ui.save_answers.push_back(out);
  session->dispatch("Button8Click");
  EXPECT_EQ(pc_file_size(out), 131072u);
  EXPECT_EQ(form().text("Label1"), "Write OK");

  // A file longer than the buffer is cut at 131072 bytes; a shorter one is loaded whole.
  for (auto [size, loaded] : {std::pair{200000u, 131072u}, std::pair{1001u, 1001u}}) {
    // The filler marks bytes the load did not touch. It differs from the last loaded byte in both
    // cases: offset 1000 holds 3005 mod 256 = 0xBD, and offset 131071 holds 0x02.
    st().Ram_buf.fill(0xAB);
    const std::string in = temp("in" + std::to_string(size));
    write_file(in, size, 5);
    ui.open_answers.push_back({in});
    session->dispatch("Button9Click");
    EXPECT_EQ(st().Ram_buf[loaded - 1], static_cast<std::uint8_t>((loaded - 1) * 3 + 5));
    if (loaded < 131072) {
      EXPECT_EQ(st().Ram_buf[loaded], 0xAB);  // the rest keeps its content
    }
  }
}

TEST_F(RawFilesTest, CancelledDialogsWriteNothingAnywhere) {
  const std::string earlier = temp("earlier.bin");
  ui.save_answers.push_back(earlier);
  session->dispatch("Button8Click");
  session->dispatch("Button8Click");  // cancelled: the earlier file must not get a second image
  EXPECT_EQ(form().text("Label1"), "Bledy  ");
  // A second image appended to the earlier file would make this 262144.
  EXPECT_EQ(pc_file_size(earlier), 131072u);
  session->dispatch("Button9Click");
  EXPECT_EQ(form().text("Label1"), "Bledy  ");
}

TEST_F(RawFilesTest, ReadSecAppendsTheRangeAndNormalizesTheFields) {
  const std::string out = temp("sectors.bin");
  write_file(out, 1000, 1);  // an existing file is extended
  ui.save_answers.push_back(out);
  session->dispatch("Button19Click");  // the start-up range 700..7FF
  // The 1000 bytes already there stay in front of 256 sectors of 512 bytes, 132072 in all.
  EXPECT_EQ(pc_file_size(out), 1000u + 256 * 512);
  EXPECT_EQ(form().text("Edit3"), "000700");
  EXPECT_EQ(form().text("Edit4"), "0007FF");
  EXPECT_EQ(form().text("Label5"), "256/256");
  EXPECT_EQ(form().text("Label1"), "Read SEC END");
  EXPECT_EQ(ui.save_requests.size(), 1u);  // asked once, on the first accepted chunk
  // A request carries at most 96 sectors, so 256 go as 96 + 96 + 64.
  EXPECT_EQ(sector_requests().size(), 3u);
  // Out_file belongs to the session state and outlives the command, so the command itself has to
  // close it.
  EXPECT_FALSE(st().pc.Out_file.is_open());
  // One step per request, on a scale of the requests: full at the end.
  EXPECT_EQ(form().snapshot("ProgressBar1").position, 3);
  EXPECT_EQ(form().snapshot("ProgressBar1").max, 3);
}

TEST_F(RawFilesTest, ReadSecRejectsNonHexadecimalTextAndReadsNothing) {
  form().set_text("Edit3", "70G");
  session->dispatch("Button19Click");
  EXPECT_EQ(form().text("Label1"), "Read SEC Error");
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(sector_requests().empty());
}

// The save dialog waits for the first accepted chunk. With every request answered not ready it
// never opens, and the queued answer stays unused.
TEST_F(RawFilesTest, ReadSecStopsOnNotReadyWithoutTheLatch) {
  answer_like_recorder([](const Packet&) { return Rep_not_rdy; });
  ui.save_answers.push_back(temp("never.bin"));
  session->dispatch("Button19Click");
  EXPECT_EQ(form().text("Label5"), "NOT_RDY");
  EXPECT_EQ(st().sec.Sec_error, 0u);
  EXPECT_TRUE(ui.save_requests.empty());
}

TEST_F(RawFilesTest, WriteSecAsksFirstAndWritesWholeSectorsOnly) {
  struct Case {
    std::size_t size;
    std::vector<unsigned> counts;
    const char* edit4;
  };
  // 49152 bytes are exactly 96 sectors, ending at 700 + 60 - 1 = 75F in hexadecimal. 50000 bytes
  // hold 97 whole sectors and 336 bytes more, so a second request of one sector follows and the
  // end is 760.
  for (const Case& c : {Case{49152, {96}, "00075F"}, Case{50000, {96, 1}, "000760"}}) {
    fake->written.clear();
    const std::string in = temp(std::to_string(c.size) + ".w");
    write_file(in, c.size, 2);
    form().set_text("Edit3", "700");
    ui.yes_no_cancel.push_back(Answer::yes);
    ui.open_answers.push_back({in});
    session->dispatch("Button22Click");
    std::vector<unsigned> counts;
    // Byte 2 of a sector request is its sector count.
    for (const Packet& p : sector_requests()) counts.push_back(p[2]);
    EXPECT_EQ(counts, c.counts) << c.size;
    EXPECT_EQ(form().text("Edit4"), c.edit4);
    EXPECT_EQ(form().text("Label1"), "WRITE SEC END");
    // Two steps per piece (its own and its request's), on a scale of them: full at the end.
    const int steps = 2 * static_cast<int>(c.counts.size());
    EXPECT_EQ(form().snapshot("ProgressBar1").position, steps);
    EXPECT_EQ(form().snapshot("ProgressBar1").max, steps);
  }
  EXPECT_EQ(ui.questions.at(0).title, "ZAPIS SEKTOROW");
}

// 100 bytes hold no whole sector, so even a confirmed write has nothing to send. The request list
// is not cleared between the two attempts, so the one check at the end covers both.
TEST_F(RawFilesTest, WriteSecNotConfirmedOrTooShortWritesNothing) {
  session->dispatch("Button22Click");  // the warning answered Cancel
  EXPECT_EQ(form().text("Label1"), "Write SEC Error");
  const std::string in = temp("tiny.bin");
  write_file(in, 100, 0);
  ui.yes_no_cancel.push_back(Answer::yes);
  ui.open_answers.push_back({in});
  session->dispatch("Button22Click");
  EXPECT_TRUE(sector_requests().empty());
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Proba zapisu nieistnijacego sektora !"});
}

// Where a sector tool may reach: wholly below the drive's end and below the 28 bits of LBA a
// request carries; a range that does not fit is refused before anything is sent, never wrapped.
TEST_F(RawFilesTest, SectorToolsRefuseRangesTheDriveOrThePacketsCannotHoldBeforeSendingAnything) {
  struct Case {
    const char* what;
    bool write;
    const char* first;
    const char* last;         // Read SEC only
    std::size_t file_bytes;   // Write SEC only
    std::uint32_t drive_secs;
    std::vector<std::uint32_t> lbas;  // the requests sent
    bool ok;
    const char* label5;
  };
  // The larger files are 192 sectors, two requests. From FFFFFFA0 the first 96 would end at
  // FFFFFFFF and the next start at 0; from FFFFFA0 the second would start at 2^28. From 3F0 the
  // end would be 4B0, past 400, while from 340 it is exactly 400 and fits. The write rows on the
  // 28-bit limit have a drive size large enough for that limit to decide. Reads are held to the
  // 28-bit limit alone: the last row lies far above its Drive_secs and succeeds.
  const Case cases[] = {
      {"a write near the top of 32 bits would wrap to sector 0", true, "FFFFFFA0", "", 2 * 49152, 0xFFFFFFFF, {}, false, "LBA28 !"},
      {"a write crossing 2^28 would alias to low sectors", true, "FFFFFA0", "", 2 * 49152, 0xFFFFFFFF, {}, false, "LBA28 !"},
      {"a write ending at the last LBA28 sector", true, "FFFFFA0", "", 49152, 1u << 28, {0xFFFFFA0}, true, "96/96"},
      {"a write beyond the drive's end", true, "3F0", "", 2 * 49152, 0x400, {}, false, "NOT_SEC"},
      {"a write before any identification", true, "0", "", 512, 0, {}, false, "NOT_SEC"},
      {"a write ending at the drive's last sector", true, "340", "", 2 * 49152, 0x400, {0x340, 0x3A0}, true, "96/96"},
      {"a read at 2^28 would return sector 0", false, "10000000", "10000000", 0, 1u << 20, {}, false, "LBA28 !"},
      {"a read crossing 2^28", false, "FFFFFFF", "10000000", 0, 1u << 20, {}, false, "LBA28 !"},
      {"a read of the last LBA28 sectors", false, "FFFFFA0", "FFFFFFF", 0, 1u << 20, {0xFFFFFA0}, true, "96/96"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake->written.clear();
    ui.messages.clear();
    // A refused write leaves Fs_error set, and the next case must not start with it.
    st().sec.Fs_error = 0;
    st().sec.Drive_secs = c.drive_secs;
    form().set_text("Edit3", c.first);
    if (c.write) {
      const std::string in = temp("bounds.w");
      write_file(in, c.file_bytes, 4);
      ui.yes_no_cancel.push_back(Answer::yes);
      ui.open_answers.push_back({in});
      session->dispatch("Button22Click");
    } else {
      form().set_text("Edit4", c.last);
      const std::string out = temp("bounds.r");
      // Read SEC extends an existing file, so what an earlier case or run left is removed first.
      std::remove(out.c_str());
      ui.save_answers.push_back(out);
      session->dispatch("Button19Click");
    }
    std::vector<std::uint32_t> lbas;
    // The LBA lies low byte first in bytes 3 to 5, with bits 24 to 27 in the low half of byte 6:
    // FFFFFA0 is A0, FF, FF and F. The mask drops the upper half of that byte, which is not part
    // of the address.
    for (const Packet& p : sector_requests()) lbas.push_back(p[3] | p[4] << 8 | p[5] << 16 | (p[6] & 0x0Fu) << 24);
    EXPECT_EQ(lbas, c.lbas);
    EXPECT_EQ(session->outcome().ok, c.ok) << session->outcome().failure;
    EXPECT_EQ(session->outcome().done, c.ok ? session->outcome().asked : 0u);
    EXPECT_EQ(form().text("Label5"), c.label5);
    if (c.write && !c.ok) {
      EXPECT_EQ(ui.messages, std::vector<std::string>{"Proba zapisu nieistnijacego sektora !"});
    }
    if (!c.ok) {
      // A refused write names the limit directly, whereas a refused read reports how many sectors
      // reached the file, here 0.
      const Reason& why = session->outcome().failure;
      if (c.write) {
        EXPECT_TRUE(why.code == Why::write_beyond_drive || why.code == Why::write_beyond_lba28) << why;
      } else {
        EXPECT_EQ(why.code, Why::sectors_to_file) << why;
        EXPECT_EQ(why.args.front(), number(0)) << why;
      }
    }
  }
}

TEST_F(RawFilesTest, FailuresToOpenOrChooseAFileAreFailures) {
  ui.yes_no_cancel.push_back(Answer::yes);
  ui.open_answers.push_back({temp("no-such-file")});
  session->dispatch("Button22Click");
  // The label reads the same as after a successful write, so only the outcome tells that the file
  // could not be opened.
  EXPECT_EQ(form().text("Label1"), "WRITE SEC END");  // the texts stay as they were
  EXPECT_FALSE(session->outcome().ok);
  EXPECT_EQ(session->outcome().failure.code, Why::cannot_open_pc) << session->outcome().failure;
  EXPECT_TRUE(sector_requests().empty());

  session->dispatch("Button19Click");  // the save dialog cancelled
  EXPECT_FALSE(session->outcome().ok);
  // Reasons nest: the outer one gives the sectors in the file and those asked for, the inner one
  // the cause. The cancelled buffer save further down has no count to give and reports the cause
  // alone.
  EXPECT_EQ(session->outcome().failure,
            Reason(Why::sectors_to_file, {number(0), number(256)}, Reason(Why::no_file_chosen)));
  EXPECT_EQ(form().text("Label11"), "0/256 SEC in file");

  ui.yes_no_cancel.push_back(Answer::no);
  session->dispatch("Button22Click");
  EXPECT_FALSE(session->outcome().ok);
  EXPECT_EQ(session->outcome().failure, Reason(Why::sector_write_not_confirmed));

  session->dispatch("Button8Click");
  EXPECT_EQ(session->outcome().failure, Reason(Why::no_file_chosen));
  const std::string out = temp("ok.buf");
  ui.save_answers.push_back(out);
  session->dispatch("Button8Click");
  EXPECT_TRUE(session->outcome().ok);
  // For a buffer image done counts bytes, not sectors.
  EXPECT_EQ(session->outcome().done, 131072u);

  // A disk that is full takes nothing: both files say so, not "Write OK".
  ui.save_answers.push_back("/dev/full");
  // On Linux /dev/full opens normally but every write to it fails with "no space left", so this
  // tests the write path and not the open.
  session->dispatch("Button8Click");
  EXPECT_EQ(form().text("Label1"), "Bledy  ");
  EXPECT_FALSE(session->outcome().ok);
  form().set_text("Edit3", "700");
  form().set_text("Edit4", "7FF");
  ui.save_answers.push_back("/dev/full");
  session->dispatch("Button19Click");
  EXPECT_FALSE(session->outcome().ok);
  // An assertion that ends the test, because the lines after it dereference the inner reason.
  ASSERT_NE(session->outcome().failure.under(), nullptr) << session->outcome().failure;
  EXPECT_EQ(session->outcome().failure.under()->code, Why::pc_write_failed) << session->outcome().failure;
  EXPECT_EQ(session->outcome().failure.under()->args.front(), pc("/dev/full"));
}

// A write that stops part way says which sectors are on the drive; a read, how many the file has.
TEST_F(RawFilesTest, PartWayStopsSayHowFarTheyGot) {
  struct Case {
    const char* what;
    Packet second_reply;
    const char* label5;
  };
  for (const Case& c : {Case{"not ready", Rep_not_rdy, "NOT_RDY"}, Case{"a wrong reply", make_packet("193ABC?Z"), "Write Buf Err"}}) {
    SCOPED_TRACE(c.what);
    int requests = 0;
    // The 200 sectors would go as 96, 96 and 8. Only the second request gets the bad reply, so the
    // first 96, sectors 700 to 75F, stand as written. The reply function holds references to this
    // pass's counter and case, so each pass has to install its own before dispatching.
    answer_like_recorder([&](const Packet&) { return ++requests == 2 ? c.second_reply : Rep_sec_ok; });
    const std::string in = temp("part.w");
    write_file(in, 200 * 512, 6);
    form().set_text("Edit3", "700");
    ui.yes_no_cancel.push_back(Answer::yes);
    ui.open_answers.push_back({in});
    session->dispatch("Button22Click");
    const Outcome& o = session->outcome();
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.asked, 200u);
    EXPECT_EQ(o.done, 96u);
    EXPECT_EQ(form().text("Label5"), c.label5);
    EXPECT_EQ(form().text("Label11"), "96/200 SEC: 000700..00075F");
    EXPECT_EQ(o.failure.code, Why::sectors_written_range) << o.failure;
    EXPECT_EQ(o.failure.args, (std::vector<ReasonArg>{number(96), number(200), w("000700..00075F")})) << o.failure;
    // Cleared so that an error latched in this pass cannot affect the next command, including the
    // read after the loop.
    st().sec.Sec_error = 0;
  }

  int requests = 0;
  answer_like_recorder([&](const Packet&) { return ++requests == 3 ? Rep_not_rdy : Rep_sec_ok; });
  const std::string out = temp("part.r");
  std::remove(out.c_str());
  form().set_text("Edit3", "700");
  form().set_text("Edit4", "7FF");
  ui.save_answers.push_back(out);
  session->dispatch("Button19Click");  // 700..7FF: 96, 96, then not ready
  EXPECT_EQ(session->outcome().done, 192u);
  // The chunk answered not ready adds nothing to the file, which ends after the two accepted
  // chunks of 96 sectors.
  EXPECT_EQ(pc_file_size(out), 192u * 512);
  EXPECT_EQ(form().text("Label11"), "192/256 SEC in file");
  ASSERT_NE(session->outcome().failure.under(), nullptr) << session->outcome().failure;
  EXPECT_EQ(*session->outcome().failure.under(), Reason(Why::drive_not_ready));
}

TEST_F(RawFilesTest, AFileTailShorterThanASectorIsNotWrittenAndSaidSo) {
  const std::string in = temp("tail.w");
  write_file(in, 50000, 2);
  form().set_text("Edit3", "700");
  ui.yes_no_cancel.push_back(Answer::yes);
  ui.open_answers.push_back({in});
  session->dispatch("Button22Click");
  EXPECT_EQ(sector_requests().size(), 2u);
  EXPECT_EQ(session->outcome().done, 97u);
  ASSERT_NE(session->outcome().failure.under(), nullptr) << session->outcome().failure;
  // 50000 - 97 * 512 = 336 bytes are left over. Only whole sectors count as asked for, which is
  // why the label below says 97/97 although part of the file was not written.
  EXPECT_EQ(*session->outcome().failure.under(), Reason(Why::not_whole_sector, {number(336)}));
  EXPECT_EQ(form().text("Label11"), "97/97 SEC: 000700..000760");
}

TEST_F(RawFilesTest, WholeTransfersSucceedWithTheirCounts) {
  const std::string in = temp("whole.w");
  write_file(in, 3 * 49152, 8);
  form().set_text("Edit3", "700");
  ui.yes_no_cancel.push_back(Answer::yes);
  ui.open_answers.push_back({in});
  session->dispatch("Button22Click");
  EXPECT_TRUE(session->outcome().ok) << session->outcome().failure;
  EXPECT_EQ(session->outcome().done, 288u);
  EXPECT_EQ(form().text("Label11"), "...");
  // The write of 288 sectors moved Edit4 to its own last sector, 81F, so the end is set back to
  // read 256. Edit3 still holds the start, 700.
  form().set_text("Edit4", "7FF");
  ui.save_answers.push_back(temp("whole.r"));
  session->dispatch("Button19Click");
  EXPECT_TRUE(session->outcome().ok) << session->outcome().failure;
  EXPECT_EQ(session->outcome().done, 256u);
}

}  // namespace
}  // namespace vem::test
