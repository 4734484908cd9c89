// Sector ranges, batching and their refusals, against the counting fake driver and a scripted
// recorder.

#include <gtest/gtest.h>

#include <cstring>

#include "emu/recorder.h"
#include "fat/volume.h"
#include "support/session_fixture.h"

namespace vem::test {
namespace {

struct Req {
  char op;
  unsigned count;
  std::uint32_t lba;
  bool operator==(const Req&) const = default;
};

class SectorTest : public FakeSessionTest {
 protected:
  void SetUp() override {
    start();
    answer_like_recorder();
    st().sec.Drive_secs = 1000000;
  }
  std::vector<Req> requests() const {
    std::vector<Req> out;
    for (const Packet& p : sector_requests())
      out.push_back({static_cast<char>(p[1]), p[2], p[3] | (p[4] << 8) | (p[5] << 16) | ((p[6] & 0x0Fu) << 24)});
    return out;
  }
  void range(std::uint32_t first, std::uint32_t last) {
    st().sec.First_sec = first;
    st().sec.Last_sec = last;
  }
  // Sector k of a run carries k in its first two bytes.
  static std::vector<std::uint8_t> stamped(std::uint32_t from, std::uint32_t count) {
    std::vector<std::uint8_t> out(std::size_t{count} * 512, 0xA5);
    for (std::uint32_t k = 0; k < count; ++k) {
      out[k * 512u] = static_cast<std::uint8_t>(from + k);
      out[k * 512u + 1] = static_cast<std::uint8_t>((from + k) >> 8);
    }
    return out;
  }
  // Sec_buf holds sectors `from`.. of a stamped run.
  void fill_sectors(std::uint32_t from, std::uint32_t count) {
    const std::vector<std::uint8_t> data = stamped(from, count);
    std::memcpy(st().Sec_buf.data(), data.data(), data.size());
  }
  // The data blocks sent to the recorder's buffer, in order (every write but the 8-byte packets).
  std::vector<std::uint8_t> data_written() const {
    std::vector<std::uint8_t> out;
    for (const auto& w : fake->written)
      if (w.size() != 8) out.insert(out.end(), w.begin(), w.end());
    return out;
  }
};

TEST_F(SectorTest, ReadsMoveInChunksOf96AndALastChunk) {
  struct Case {
    std::uint32_t first, count;
    std::vector<unsigned> chunks;
  };
  for (const Case& c : {Case{0, 1, {1}}, Case{1000, 200, {96, 96, 8}}, Case{5, 192, {96, 96}}, Case{7, 97, {96, 1}},
                        Case{0, 1024, {96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 64}}}) {
    fake->written.clear();
    range(c.first, c.first + c.count - 1);
    session->sectors().Read_n_sec();
    std::vector<Req> expect;
    std::uint32_t lba = c.first;
    for (unsigned n : c.chunks) {
      expect.push_back({'r', n, lba});
      lba += 96;
    }
    EXPECT_EQ(requests(), expect) << c.count;
    EXPECT_EQ(form().text("Label5"), std::to_string(c.count) + "/" + std::to_string(c.count));
    EXPECT_EQ(form().text("Label1"), "Read SEC END");
    // The scripted recorder sends bytes i*7+1 of each chunk; the last chunk lands last.
    const std::size_t last_start = (c.count - c.chunks.back()) * 512;
    EXPECT_EQ(st().Sec_buf[last_start + 1], 8);
  }
}

TEST_F(SectorTest, ReadOfMoreThan1024SectorsOrAReversedRangeDoesNothing) {
  range(0, 1024);
  session->sectors().Read_n_sec();
  range(10, 9);
  session->sectors().Read_n_sec();
  EXPECT_TRUE(requests().empty());
  EXPECT_EQ(form().text("Label1"), "Read SEC END");
}

TEST_F(SectorTest, RequestCarriesTheDriveByteAndShowsTheAddressBytes) {
  for (auto [drive, top] : {std::pair{0, "E1"}, std::pair{1, "F1"}}) {
    fake->written.clear();
    st().sec.Act_drive = static_cast<std::uint16_t>(drive);
    range(0x01234567, 0x01234567);
    session->sectors().Read_n_sec();
    const Packet p = sector_requests().at(0);
    EXPECT_EQ(p[3], 0x67);
    EXPECT_EQ(p[4], 0x45);
    EXPECT_EQ(p[5], 0x23);
    EXPECT_EQ(p[6], drive ? 0xF1 : 0xE1);
    EXPECT_EQ(form().text("Label6") + form().text("Label7") + form().text("Label8") + form().text("Label22"),
              std::string("674523") + top);
  }
}

TEST_F(SectorTest, WriteRefusesRangesBeyondTheDriveOnceWithAMessage) {
  st().sec.Drive_secs = 1000;
  range(990, 999);
  session->sectors().Write_n_sec();
  EXPECT_EQ(requests(), (std::vector<Req>{{'w', 10, 990}}));
  EXPECT_TRUE(ui.messages.empty());
  range(995, 1000);
  session->sectors().Write_n_sec();
  range(995, 1000);
  session->sectors().Write_n_sec();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Proba zapisu nieistnijacego sektora !"});
  EXPECT_EQ(st().sec.Fs_error, 1);
  EXPECT_EQ(requests().size(), 1u);
  st().sec.Drive_secs = 0;  // nothing identified: even sector 0 is refused
  st().sec.Fs_error = 0;
  range(0, 0);
  session->sectors().Write_n_sec();
  EXPECT_EQ(requests().size(), 1u);
  EXPECT_EQ(ui.messages.size(), 2u);
}

// ProgressBar1 steps once per request on a scale of the transfer's requests: a long read fills
// it instead of stopping at a few per cent, and each transfer starts it anew. A write that finds
// the bar empty or full scales it to its own requests; one that finds it part way (a caller's
// count, as Write SEC keeps) steps on.
TEST_F(SectorTest, ProgressBar1IsScaledToTheRequestsOfATransfer) {
  struct Step {
    bool write;
    std::uint32_t count;
    int before;           // position set before the transfer; -1: as the last one left it
    int position, max;    // after it
  };
  const Step steps[] = {{false, 1024, -1, 11, 11}, {false, 1, -1, 1, 1},   {true, 200, -1, 3, 3},
                        {false, 97, -1, 2, 2},     {true, 96, 0, 1, 1},     {true, 192, -1, 2, 2}};
  for (const Step& t : steps) {
    SCOPED_TRACE(std::to_string(t.count) + (t.write ? " written" : " read"));
    if (t.before >= 0) form().set_position("ProgressBar1", t.before);
    range(1000, 1000 + t.count - 1);
    if (t.write) session->sectors().Write_n_sec();
    else session->sectors().Read_n_sec();
    const ControlState bar = form().snapshot("ProgressBar1");
    EXPECT_EQ(bar.position, t.position);
    EXPECT_EQ(bar.max, t.max);
  }
  // A caller's own count part way: the write steps on it.
  form().set_max("ProgressBar1", 10);
  form().set_position("ProgressBar1", 4);
  range(0, 199);
  session->sectors().Write_n_sec();
  EXPECT_EQ(form().snapshot("ProgressBar1").position, 7);
  EXPECT_EQ(form().snapshot("ProgressBar1").max, 10);
}

// A listener of the chunks hears each one as it lands in Sec_buf, with the sectors in so far.
TEST_F(SectorTest, ARunsChunksAreToldAsTheyComeIn) {
  std::vector<std::uint32_t> heard;
  session->sectors().on_chunk_read = [&](std::uint32_t in) {
    heard.push_back(in);
    return true;
  };
  range(0, 299);
  EXPECT_TRUE(session->sectors().Read_n_sec().ok());
  session->sectors().on_chunk_read = nullptr;
  EXPECT_EQ(heard, (std::vector<std::uint32_t>{96, 192, 288, 300}));
}

// A listener that says stop ends the read before the next request, with the chunks that came;
// after the last chunk there is nothing left to stop.
TEST_F(SectorTest, AListenerEndsTheReadBetweenTwoChunks) {
  struct Case {
    std::uint32_t stop_at;  // sectors in when the listener says stop
    SectorResult::End end;
    std::uint32_t sectors, requests;
  };
  for (const Case& c : {Case{192, SectorResult::End::stopped, 192, 2}, Case{300, SectorResult::End::done, 300, 4}}) {
    SCOPED_TRACE(c.stop_at);
    const std::size_t before = requests().size();
    session->sectors().on_chunk_read = [&](std::uint32_t in) { return in < c.stop_at; };
    range(0, 299);
    const SectorResult r = session->sectors().Read_n_sec();
    session->sectors().on_chunk_read = nullptr;
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(r.sectors, c.sectors);
    EXPECT_EQ(requests().size() - before, c.requests);
    EXPECT_EQ(st().link.Link_error, 0);
  }
}

TEST_F(SectorTest, WritesSendTheBlockBeforeEachRequest) {
  for (std::size_t i = 0; i < 192 * 512; ++i) st().Sec_buf[i] = static_cast<std::uint8_t>(i / 512);
  range(100, 291);
  session->sectors().Write_n_sec();
  EXPECT_EQ(requests(), (std::vector<Req>{{'w', 96, 100}, {'w', 96, 196}}));
  // packet, block, request; the second block starts with sector 96's bytes
  ASSERT_GE(fake->written.size(), 6u);
  EXPECT_EQ(fake->written[1].size(), 49152u);
  EXPECT_EQ(fake->written[4][0], 96);
  EXPECT_EQ(form().text("Label1"), "Write SEC END");
}

TEST_F(SectorTest, NotReadyStopsTheTransferAndSecErrorStays) {
  answer_like_recorder([](const Packet& p) { return p[3] == 96 ? Rep_not_rdy : Rep_sec_ok; });
  range(0, 199);
  session->sectors().Read_n_sec();
  EXPECT_EQ(requests().size(), 2u);
  EXPECT_EQ(form().text("Label5"), "NOT_RDY");
  EXPECT_EQ(st().sec.Sec_error, 1u);
  answer_like_recorder();
  range(0, 0);
  session->sectors().Read_n_sec();
  EXPECT_EQ(st().sec.Sec_error, 1u);  // only a mount clears it
}

TEST_F(SectorTest, AnyOtherReplyStopsWithNotAckAndIsReportedThroughLinkError) {
  answer_like_recorder([](const Packet&) { return make_packet("19XABCEZ"); });
  range(0, 0);
  session->sectors().Read_n_sec();
  EXPECT_EQ(form().text("Label5"), "NOT_ACK");
  EXPECT_EQ(st().sec.Sec_error, 0u);
  EXPECT_EQ(st().link.Link_error, 1u);
}

// The packets carry 28 bits of LBA: a request reaching 2^28 would address a low sector instead.
TEST_F(SectorTest, NoRequestReachesBeyondTwentyEightBitsOfLba) {
  st().sec.Drive_secs = 0xFFFFFFFF;  // a drive reporting garbage, as the state allows
  range(0xFFFFFA0, 0x1000001F);      // the second chunk would lie beyond 2^28
  session->sectors().Read_n_sec();
  EXPECT_EQ(requests(), (std::vector<Req>{{'r', 96, 0xFFFFFA0}}));
  EXPECT_EQ(st().link.Link_error, 1u);
  EXPECT_EQ(form().text("Label5"), "LBA28 !");
  EXPECT_EQ(session->sectors().failure(), Reason(Why::beyond_lba28, {w("1000001F")}));

  fake->written.clear();
  range(0xFFFFFA0, 0x1000003F);
  EXPECT_EQ(session->sectors().Write_n_sec().sectors, 96u);  // the first chunk, then the refusal
  EXPECT_EQ(requests(), (std::vector<Req>{{'w', 96, 0xFFFFFA0}}));
  EXPECT_EQ(st().link.Link_error, 1u);
}

TEST_F(SectorTest, WriteReturnsTheSectorsTheRecorderConfirmed) {
  answer_like_recorder([](const Packet& p) { return p[3] == 192 ? Rep_not_rdy : Rep_sec_ok; });
  range(0, 299);
  EXPECT_EQ(session->sectors().Write_n_sec().sectors, 192u);
  answer_like_recorder();
  range(0, 299);
  EXPECT_EQ(session->sectors().Write_n_sec().sectors, 300u);
  range(10, 9);
  EXPECT_EQ(session->sectors().Write_n_sec().sectors, 0u);  // refused
}

TEST_F(SectorTest, BatchedWritesMergeFollowOnRangesAndFlushAtGapsAndAtTheEnd) {
  for (std::uint32_t k = 0; k < 12; ++k) {
    range(100 + 8 * k, 107 + 8 * k);
    session->sectors().Write_n_sec_B(false);
  }
  EXPECT_EQ(requests(), (std::vector<Req>{{'w', 96, 100}}));
  EXPECT_EQ(st().sec.Batch_open, 0u);

  fake->written.clear();
  for (std::uint32_t k = 0; k < 4; ++k) {
    range(100 + 8 * k, 107 + 8 * k);
    session->sectors().Write_n_sec_B(false);
  }
  range(500, 507);
  session->sectors().Write_n_sec_B(false);
  EXPECT_EQ(requests(), (std::vector<Req>{{'w', 32, 100}}));
  EXPECT_EQ(st().sec.Batch_first, 500u);
  range(700, 707);
  session->sectors().Write_n_sec_B(true);
  EXPECT_EQ(requests(), (std::vector<Req>{{'w', 32, 100}, {'w', 8, 500}, {'w', 8, 700}}));
  EXPECT_EQ(st().sec.Batch_open, 0u);
}

TEST_F(SectorTest, BatchKeepsTheDataOfEveryPieceInOrder) {
  for (std::uint32_t k = 0; k < 3; ++k) {
    std::memset(st().Sec_buf.data(), static_cast<int>(0x10 + k), 4 * 512);
    range(40 + 4 * k, 43 + 4 * k);
    session->sectors().Write_n_sec_B(k == 2);
  }
  ASSERT_EQ(fake->written.size(), 3u);
  const auto& block = fake->written[1];
  ASSERT_EQ(block.size(), 12u * 512);
  EXPECT_EQ(block[0], 0x10);
  EXPECT_EQ(block[4 * 512], 0x11);
  EXPECT_EQ(block[8 * 512], 0x12);
}

TEST_F(SectorTest, NotReadyDuringAFlushShowsTheMessageOnceAndKeepsTheBatch) {
  answer_like_recorder([](const Packet&) { return Rep_not_rdy; });
  range(10, 17);
  session->sectors().Write_n_sec_B(true);
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Byly zmiany na VEM-XXX - Odczytaj ponownie PCC/HDD !"});
  EXPECT_EQ(st().sec.Batch_open, 1u);
  EXPECT_EQ(st().sec.Batch_count, 8u);
}

TEST_F(SectorTest, ABigFollowOnRequestNeverOverrunsTheBatchBuffers) {
  fill_sectors(0, 95);
  range(0, 94);
  session->sectors().Write_n_sec_B(false);  // 95 sectors held
  fill_sectors(95, 1000);
  range(95, 95 + 999);  // 1000 more would make one write of 1095
  session->sectors().Write_n_sec_B(false);
  session->sectors().Flush_batch();
  std::uint32_t written = 0;
  for (const Req& r : requests()) written += r.count;
  EXPECT_EQ(written, 1095u);
  EXPECT_EQ(st().sec.Batch_open, 0u);
  // The new range went out with its own data, not with the batch's written before it.
  EXPECT_EQ(data_written(), stamped(0, 1095));
}

// Runs of clusters, each handed over on its own, reach the drive in whole chunks of 96 sectors and
// one last chunk of the rest, with every sector's data in place.
TEST_F(SectorTest, BatchedRunsOfAnyClusterSizeGoOutInWholeChunks) {
  struct Case {
    std::uint32_t cluster, clusters;
    unsigned whole_chunks, last_chunk;  // 0: none
  };
  for (const Case& c : {Case{64, 20, 13, 32}, Case{128, 6, 8, 0}, Case{4, 30, 1, 24}, Case{32, 3, 1, 0},
                        Case{64, 1, 0, 64}, Case{16, 7, 1, 16}}) {
    fake->written.clear();
    st().sec.Batch_open = st().sec.Batch_count = 0;
    const std::uint32_t start = 1000;
    for (std::uint32_t k = 0; k < c.clusters; ++k) {
      const std::uint32_t first = start + k * c.cluster;
      fill_sectors(first - start, c.cluster);
      range(first, first + c.cluster - 1);
      session->sectors().Write_n_sec_B(false);
    }
    session->sectors().Flush_batch();
    std::vector<Req> expect;
    for (unsigned k = 0; k < c.whole_chunks; ++k) expect.push_back({'w', 96, start + 96 * k});
    if (c.last_chunk) expect.push_back({'w', c.last_chunk, start + 96 * c.whole_chunks});
    EXPECT_EQ(requests(), expect) << c.cluster << " x " << c.clusters;
    EXPECT_EQ(data_written(), stamped(0, c.cluster * c.clusters)) << c.cluster << " x " << c.clusters;
    EXPECT_EQ(st().sec.Batch_open, 0u);
  }
}

// A flush of whole chunks that finds the drive not ready keeps all the batch held: nothing of it
// is counted as written.
TEST_F(SectorTest, NotReadyDuringAWholeChunkFlushKeepsAllTheBatch) {
  answer_like_recorder([](const Packet&) { return Rep_not_rdy; });
  range(10, 73);
  session->sectors().Write_n_sec_B(false);
  range(74, 137);
  session->sectors().Write_n_sec_B(false);
  EXPECT_EQ(requests(), (std::vector<Req>{{'w', 96, 10}}));
  EXPECT_EQ(st().sec.Batch_open, 1u);
  EXPECT_EQ(st().sec.Batch_first, 10u);
  EXPECT_EQ(st().sec.Batch_count, 128u);
}

TEST_F(SectorTest, AFlushRefusedOnTheLinkStaysVisibleThroughTheRestOfTheCall) {
  // The held batch's write is refused (NOT_ACK); the call then has a new range that it would
  // write itself. The caller must still find Link_error, or the refused sectors pass for written.
  for (bool final : {false, true}) {
    int writes = 0;
    answer_like_recorder([&writes](const Packet& p) { return p[1] == 'w' && ++writes == 1 ? emu::kWrongReply : Rep_sec_ok; });
    st().sec.Batch_open = st().sec.Batch_count = 0;
    range(10, 17);
    session->sectors().Write_n_sec_B(false);  // held
    range(40, 47);                            // not a follow-on: the held batch is flushed first
    st().link.Link_error = 0;
    const SectorResult r = session->sectors().Write_n_sec_B(final);
    EXPECT_EQ(r.end, SectorResult::End::link_failed) << final;
    EXPECT_EQ(st().link.Link_error, 1u) << final;
    EXPECT_EQ(form().text("Label5"), "NOT_ACK") << final;
  }
}

// Each transfer says how it ended, in the link's words, with the sectors it moved; the latches
// are set as before.
TEST_F(SectorTest, EachTransferSaysHowItEndedAndWhy) {
  using End = SectorResult::End;
  struct Case {
    const char* what;
    bool write;
    std::uint32_t first, last;
    Packet (*reply)(const Packet&);
    End end;
    std::uint32_t sectors;
    Why why;
  };
  const Case cases[] = {
      {"read done", false, 0, 199, [](const Packet&) { return Rep_sec_ok; }, End::done, 200, Why::none},
      {"write done", true, 0, 199, [](const Packet&) { return Rep_sec_ok; }, End::done, 200, Why::none},
      {"read not ready", false, 0, 199, [](const Packet& p) { return p[3] == 96 ? Rep_not_rdy : Rep_sec_ok; },
       End::not_ready, 96, Why::drive_not_ready},
      {"write not ready", true, 0, 199, [](const Packet& p) { return p[3] == 96 ? Rep_not_rdy : Rep_sec_ok; },
       End::not_ready, 96, Why::drive_not_ready},
      {"read wrong reply", false, 0, 9, [](const Packet&) { return make_packet("19XABCEZ"); }, End::link_failed, 0,
       Why::not_acknowledged},
      {"write wrong reply", true, 0, 9, [](const Packet&) { return make_packet("19XABCEZ"); }, End::link_failed, 0,
       Why::not_acknowledged},
      {"write beyond the drive", true, 999990, 1000000, [](const Packet&) { return Rep_sec_ok; }, End::refused, 0,
       Why::outside_drive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    answer_like_recorder(c.reply);
    st().sec.Sec_error = st().sec.Fs_error = st().link.Link_error = 0;
    range(c.first, c.last);
    const SectorResult r = c.write ? session->sectors().Write_n_sec() : session->sectors().Read_n_sec();
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(r.ok(), c.end == End::done);
    EXPECT_EQ(r.sectors, c.sectors);
    EXPECT_EQ(r.why.code, c.why) << r.why;
    EXPECT_EQ(st().sec.Sec_error, c.end == End::not_ready ? 1u : 0u);
    EXPECT_EQ(st().link.Link_error, c.end == End::link_failed ? 1u : 0u);
    EXPECT_EQ(st().sec.Fs_error, c.end == End::refused ? 1u : 0u);
  }
}

// The not-ready latch holds until the next mount: a checked transfer that went through while it
// is set still counts as not done, with the drive-changed message.
TEST_F(SectorTest, CheckedTransfersFailWhileTheDriveIsLatchedNotReady) {
  st().sec.Sec_error = 1;
  const SectorResult read = read_checked(st(), session->sectors(), 0, 0);
  const SectorResult write = write_checked(st(), session->sectors(), 0, 0);
  EXPECT_EQ(read.end, SectorResult::End::not_ready);
  EXPECT_EQ(write.end, SectorResult::End::not_ready);
  EXPECT_EQ(ui.messages.size(), 2u);
  st().sec.Sec_error = 0;
  EXPECT_TRUE(read_checked(st(), session->sectors(), 0, 0).ok());
  EXPECT_EQ(ui.messages.size(), 2u);
}

}  // namespace
}  // namespace vem::test
