// Buffer image files and sector image files.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "media/raw_files.h"
#include "support/session_fixture.h"

namespace vem::test {
namespace {

std::string temp(const std::string& name) { return ::testing::TempDir() + "raw_" + name; }

void write_file(const std::string& path, std::size_t n, std::uint8_t seed) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  for (std::size_t i = 0; i < n; ++i) f.put(static_cast<char>(i * 3 + seed));
}

class RawFilesTest : public FakeSessionTest {
 protected:
  void SetUp() override {
    start();
    answer_like_recorder();
    st().sec.Drive_secs = 1u << 20;
  }
};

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

  for (auto [size, loaded] : {std::pair{200000u, 131072u}, std::pair{1001u, 1001u}}) {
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
  EXPECT_EQ(pc_file_size(earlier), 131072u);
  session->dispatch("Button9Click");
  EXPECT_EQ(form().text("Label1"), "Bledy  ");
}

TEST_F(RawFilesTest, ReadSecAppendsTheRangeAndNormalizesTheFields) {
  const std::string out = temp("sectors.bin");
  write_file(out, 1000, 1);  // an existing file is extended
  ui.save_answers.push_back(out);
  session->dispatch("Button19Click");  // the start-up range 700..7FF
  EXPECT_EQ(pc_file_size(out), 1000u + 256 * 512);
  EXPECT_EQ(form().text("Edit3"), "000700");
  EXPECT_EQ(form().text("Edit4"), "0007FF");
  EXPECT_EQ(form().text("Label5"), "256/256");
  EXPECT_EQ(form().text("Label1"), "Read SEC END");
  EXPECT_EQ(ui.save_requests.size(), 1u);  // asked once, on the first accepted chunk
  EXPECT_EQ(sector_requests().size(), 3u);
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
  for (const Case& c : {Case{49152, {96}, "00075F"}, Case{50000, {96, 1}, "000760"}}) {
    fake->written.clear();
    const std::string in = temp(std::to_string(c.size) + ".w");
    write_file(in, c.size, 2);
    form().set_text("Edit3", "700");
    ui.yes_no_cancel.push_back(Answer::yes);
    ui.open_answers.push_back({in});
    session->dispatch("Button22Click");
    std::vector<unsigned> counts;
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

}  // namespace
}  // namespace vem::test
