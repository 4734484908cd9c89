// The recorder model: packets in, replies out, on image files in a temporary folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "emu/packet_parser.h"
#include "emu/recorder.h"
#include "records/packets.h"

namespace vem::emu {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Checks the recorder model from both sides: host packets and data blocks go in as bytes, the
// reply bytes are compared with the expected ones, and the image files are read directly to see
// what reached the card or the disk. A fixture test adjusts cfg_ first and then calls start(),
// because the model is built from cfg_ there and the send and sector helpers work on the model it
// leaves in rec_. Sector data travels in two steps, through the recorder's buffer and then between
// the buffer and a drive. The packet parser and the sector range parser are tested as plain
// functions, without a model.
Bytes bytes(const Packet& p) { return Bytes(p.begin(), p.end()); }

// The i / 512 term tells sectors apart: 131 * 512 is a multiple of 256, so without it every sector
// would hold the same bytes and a misplaced sector would go unnoticed. With seed 1, sector 0
// starts with 7 and sector 1 with 8. The cycle is 256 sectors, just the 131072 bytes of the RAM
// tests. Raising the seed by one gives the same data seven sectors further on.
Bytes pattern(std::size_t n, unsigned seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 131 + seed * 7 + i / 512) & 0xFF);
  return b;
}

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "vem-emu-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so it needs a writable buffer, and dir_ may
    // be taken from t only after the call.
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    dir_ = t;
    cfg_.card.image = (dir_ / "card.img").string();
    // The sizes differ so that an identify reply shows which drive it describes. Tests of the
    // card's end count on 2048, which makes 2047 its last sector.
    cfg_.card.create_sectors = 2048;
    cfg_.disk.image = (dir_ / "disk.img").string();
    cfg_.disk.create_sectors = 4096;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // May be called again within a test: the assignment destroys the earlier model before the new
  // one opens its images.
  Recorder& start() {
    rec_ = std::make_unique<Recorder>(cfg_);
    EXPECT_EQ(rec_->open(), "");
    return *rec_;
  }
  // Feeds host bytes; returns everything the recorder sent.
  Bytes send(const Bytes& in) {
    // One feed can yield several replies or none. They are joined in order, so tests compare the
    // byte stream and not where one reply ends and the next begins.
    std::vector<Reply> out;
    rec_->feed(in, out);
    Bytes all;
    for (const auto& r : out) all.insert(all.end(), r.begin(), r.end());
    return all;
  }
  Bytes send(const Packet& p) { return send(bytes(p)); }

  // Takes whole sectors, 1 to 96 of them, the counts the parser accepts; 2560 bytes give n = 5. A
  // failed ASSERT leaves just this helper, and the calling test goes on.
  void write_sectors(std::uint32_t lba, const Bytes& data, bool disk) {
    const auto n = static_cast<std::uint8_t>(data.size() / 512);
    ASSERT_EQ(send(Pkt_buf_wr(n)), Bytes{});
    ASSERT_EQ(send(data), bytes(Ack_wr));
    ASSERT_EQ(send(Pkt_sec_wr(n, lba, disk)), bytes(Rep_sec_ok));
  }
  // The sector read is answered with a status packet alone; the data comes with the buffer read
  // that follows. The Ack_rd closes that transfer and draws no reply, so the next request starts
  // from a clean state.
  Bytes read_sectors(std::uint32_t lba, std::uint8_t n, bool disk) {
    EXPECT_EQ(send(Pkt_sec_rd(n, lba, disk)), bytes(Rep_sec_ok));
    Bytes data = send(Pkt_buf_rd(n));
    EXPECT_EQ(send(Ack_rd), Bytes{});
    return data;
  }
  // Goes around the model, so a mistake made alike in its reading and writing still shows. The
  // model is usually still open, so its writes must have reached the file by the time it replies.
  // lba is 64 bits wide because the byte offset can pass 2^32: sector 0x1000005 starts at byte
  // 8589937152.
  Bytes image_bytes(const std::string& path, std::uint64_t lba, std::size_t n) {
    Bytes b(n);
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_EQ(::pread(fd, b.data(), n, static_cast<off_t>(lba * 512)), static_cast<ssize_t>(n));
    ::close(fd);
    return b;
  }

  fs::path dir_;
  RecorderConfig cfg_;
  std::unique_ptr<Recorder> rec_;
};

TEST(PacketParser, TellsNeedMoreValidAndInvalid) {
  struct Case {
    Bytes in;
    Parse kind;
    Op op;
    std::uint8_t count;
    std::uint32_t lba;
    bool disk;
  };
  // Counts 0 and 97 lie just outside the accepted 1 to 96. Three bytes of an 8-byte packet are a
  // reason to wait, not an error.
  const Case cases[] = {
      {{'1', '2', 5}, Parse::need_more, Op::ack_rd, 0, 0, false},
      {bytes(Pkt_buf_rd(96)), Parse::valid, Op::buf_rd, 96, 0, false},
      {bytes(Pkt_buf_wr(1)), Parse::valid, Op::buf_wr, 1, 0, false},
      {bytes(Pkt_ram_rd), Parse::valid, Op::ram_rd, 0, 0, false},
      {bytes(Pkt_ram_wr), Parse::valid, Op::ram_wr, 0, 0, false},
      {bytes(Pkt_ident_pcc), Parse::valid, Op::ident_card, 0, 0, false},
      {bytes(Pkt_ident_hdd), Parse::valid, Op::ident_disk, 0, 0, false},
      {bytes(Ack_rd), Parse::valid, Op::ack_rd, 0, 0, false},
      {bytes(Pkt_sec_rd(96, 0x0ABCDEF1, true)), Parse::valid, Op::sec_rd, 96, 0x0ABCDEF1, true},
      {bytes(Pkt_sec_wr(3, 0x00123456, false)), Parse::valid, Op::sec_wr, 3, 0x00123456, false},
      {bytes(Pkt_buf_rd(0)), Parse::invalid, {}, 0, 0, false},
      {bytes(Pkt_buf_wr(97)), Parse::invalid, {}, 0, 0, false},
      {bytes(Pkt_sec_rd(0, 5, false)), Parse::invalid, {}, 0, 0, false},
      {{'1', 'r', 1, 0, 0, 0, 0xA0, 'Y'}, Parse::invalid, {}, 0, 0, false},  // CHS addressing
      {{'1', 'r', 1, 0, 0, 0, 0xE0, 'X'}, Parse::invalid, {}, 0, 0, false},
      {bytes(Ack_wr), Parse::invalid, {}, 0, 0, false},  // the recorder's own reply echoed
      {{'1', '5', 0x01, 'A', 'B', 'C', 'F', 'W'}, Parse::invalid, {}, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.in));
    const ParseResult r = parse_packet(c.in);
    ASSERT_EQ(r.kind, c.kind);
    // A command is compared for valid packets alone; in the other rows op, count, lba and disk are
    // fillers.
    if (c.kind != Parse::valid) continue;
    EXPECT_EQ(r.cmd.op, c.op);
    EXPECT_EQ(r.cmd.count, c.count);
    EXPECT_EQ(r.cmd.lba, c.lba);
    EXPECT_EQ(r.cmd.disk, c.disk);
  }
}

TEST_F(RecorderTest, SectorsWrittenLandOnTheRightDriveAndReadBack) {
  cfg_.disk.create_sectors = 0x1000010;  // sparse; reaches LBA bits 24..27
  start();
  const Bytes a = pattern(96 * 512, 1), b = pattern(5 * 512, 2);
  write_sectors(100, a, false);
  // If the address were cut to 24 bits, this write would land on sector 5, and a read through the
  // model could repeat the mistake and look right. The image check below catches that.
  write_sectors(0x1000005, b, true);
  EXPECT_EQ(image_bytes(cfg_.card.image, 100, a.size()), a);
  EXPECT_EQ(image_bytes(cfg_.disk.image, 0x1000005, b.size()), b);
  EXPECT_EQ(image_bytes(cfg_.disk.image, 100, 512), Bytes(512, 0));  // the card's write stayed on the card
  EXPECT_EQ(read_sectors(100, 96, false), a);
  EXPECT_EQ(read_sectors(0x1000005, 5, true), b);
  // Two writes and two reads; the buffer transfers around them are not counted.
  EXPECT_EQ(rec_->sector_requests(), 4u);
}

TEST_F(RecorderTest, BufferAndRamRoundTripAndTheBufferIsTheStartOfRam) {
  start();
  const Bytes ram = pattern(131072, 3);
  EXPECT_EQ(send(Pkt_ram_wr), Bytes{});
  EXPECT_EQ(send(ram), bytes(Ack_wr));
  EXPECT_EQ(send(Pkt_ram_rd), ram);
  EXPECT_EQ(send(Ack_rd), Bytes{});
  EXPECT_EQ(send(Pkt_buf_rd(7)), Bytes(ram.begin(), ram.begin() + 7 * 512));
  send(Ack_rd);
  const Bytes blocks = pattern(2 * 512, 4);
  send(Pkt_buf_wr(2));
  EXPECT_EQ(send(blocks), bytes(Ack_wr));
  Bytes expect = ram;
  // Two blocks replace the first 1024 bytes; the remaining RAM must keep the earlier pattern.
  std::copy(blocks.begin(), blocks.end(), expect.begin());
  EXPECT_EQ(send(Pkt_ram_rd), expect);
}

TEST_F(RecorderTest, RamStartsZeroed) {
  start();
  EXPECT_EQ(send(Pkt_ram_rd), Bytes(131072, 0));
}

TEST_F(RecorderTest, IdentifyCarriesTheSetFieldsInReadingOrder) {
  cfg_.card.model = "PLAIN CARD MODEL";
  cfg_.card.serial = "SN-42";
  cfg_.card.heads = 4;
  cfg_.card.sectors_per_track = 32;
  cfg_.disk.sectors = 3000;  // reported, smaller than the image
  start();
  const Bytes card = send(Pkt_ident_pcc), disk = send(Pkt_ident_hdd);
  ASSERT_EQ(card.size(), 512u);
  ASSERT_EQ(disk.size(), 512u);
  // The offsets are in bytes, twice the ATA word number: word 3 is at 6, word 6 at 12, word 60 at
  // 120. The serial takes 20 characters and the model 40, both filled up with blanks.
  EXPECT_EQ(ld16(&card[6]), 4);
  EXPECT_EQ(ld16(&card[12]), 32);
  EXPECT_EQ(std::string(card.begin() + 20, card.begin() + 40), "SN-42               ");
  EXPECT_EQ(std::string(card.begin() + 54, card.begin() + 94), "PLAIN CARD MODEL" + std::string(24, ' '));
  EXPECT_EQ(ld32(&card[120]), 2048u);  // from the image's size
  EXPECT_EQ(ld16(&disk[6]), 16);
  EXPECT_EQ(ld16(&disk[12]), 63);
  EXPECT_EQ(std::string(disk.begin() + 54, disk.begin() + 62), "VEM DISK");
  EXPECT_EQ(ld32(&disk[120]), 3000u);
  EXPECT_EQ(send(Pkt_buf_rd(1)).size(), 512u);  // no ack was awaited after ident
}

TEST_F(RecorderTest, NotReadyForAnAbsentDriveAndPastTheEnd) {
  // Without an image path there is no disk. Identify still answers with a full 512 bytes, all
  // zero, while sector requests get Rep_not_rdy.
  cfg_.disk.image.clear();
  start();
  EXPECT_EQ(send(Pkt_ident_hdd), Bytes(512, 0));
  struct Case {
    Packet p;
    Packet reply;
  };
  const Case cases[] = {
      {Pkt_sec_rd(1, 0, true), Rep_not_rdy},        // no disk
      {Pkt_sec_wr(1, 0, true), Rep_not_rdy},
      {Pkt_sec_rd(8, 2040, false), Rep_sec_ok},     // ends on the last sector
      {Pkt_sec_rd(9, 2040, false), Rep_not_rdy},    // one past it
      {Pkt_sec_wr(1, 2048, false), Rep_not_rdy},
      {Pkt_sec_rd(1, 0x0FFFFFFF, false), Rep_not_rdy},
  };
  // One recorder serves the whole table, so a refusal must leave it able to answer the next
  // request.
  for (const auto& c : cases) EXPECT_EQ(send(c.p), bytes(c.reply));
}

TEST_F(RecorderTest, UnknownPacketIsDroppedUnansweredAndTheNextIsServed) {
  start();
  Bytes in = {'1', 'Q', 0, 'A', 'B', 'C', 'D', 'E'};
  const Bytes ack = bytes(Ack_rd);
  in.insert(in.end(), ack.begin(), ack.end());  // out of place: dropped as well
  EXPECT_EQ(send(in), Bytes{});
  EXPECT_EQ(send(Pkt_sec_rd(1, 0, false)), bytes(Rep_sec_ok));
}

TEST_F(RecorderTest, BytesFedOneByOneGiveTheSameReplies) {
  start();
  Bytes in = bytes(Pkt_buf_wr(1));
  const Bytes block = pattern(512, 5), rd = bytes(Pkt_buf_rd(1));
  in.insert(in.end(), block.begin(), block.end());
  in.insert(in.end(), rd.begin(), rd.end());
  Bytes out;
  // The model has to keep partial packets and partial blocks between feeds. Of the 528 bytes fed,
  // 520 come back: the 8 of Ack_wr after the block, then the 512 of the buffer read.
  for (std::uint8_t b : in) {
    const Bytes r = send(Bytes{b});
    out.insert(out.end(), r.begin(), r.end());
  }
  Bytes expect = bytes(Ack_wr);
  expect.insert(expect.end(), block.begin(), block.end());
  EXPECT_EQ(out, expect);
}

TEST_F(RecorderTest, MakesAMissingImageSparseAndRefusesOneWithoutSize) {
  start();
  EXPECT_EQ(fs::file_size(cfg_.disk.image), 4096u * 512);
  // The pointer into the temporary reply is good only until the end of this expression, so ld32
  // has to read it here.
  EXPECT_EQ(ld32(&send(Pkt_ident_hdd)[120]), 4096u);
  RecorderConfig bad;
  bad.card.image = (dir_ / "none.img").string();
  Recorder r(bad);
  EXPECT_NE(r.open().find("no such image"), std::string::npos);
  // A refused open must not leave an empty file behind, which a later open would find as an image.
  EXPECT_FALSE(fs::exists(bad.card.image));
}

// Each fault hits the 2nd of three sector writes; the image tells whether it was carried out.
TEST_F(RecorderTest, FaultsAtTheNthSectorRequest) {
  struct Case {
    const char* name;
    Faults faults;
    Bytes second_reply;
    bool second_written;
    bool third_answered;
  };
  // A wrong or missing reply says nothing about the data: in both cases the sector is written. Not
  // ready and disconnect leave it unwritten.
  const Case cases[] = {
      {"wrong reply", Faults{.wrong_reply_at = 2}, bytes(kWrongReply), true, true},
      {"missing reply", Faults{.missing_reply_at = 2}, {}, true, true},
      {"not ready", Faults{.not_ready_at = 2}, bytes(Rep_not_rdy), false, true},
      {"disconnect", Faults{.disconnect_at = 2}, {}, false, false},
      {"silent", Faults{.silent = true}, {}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // start() then makes a fresh zeroed image. With the old one, sector 2 could still hold the
    // same pattern from an earlier case and count as written.
    fs::remove(cfg_.card.image);
    cfg_.faults = c.faults;
    start();
    const Bytes data = pattern(512, 9);
    for (std::uint32_t i = 1; i <= 3; ++i) {
      const Bytes wr = send(Pkt_buf_wr(1));
      const Bytes ack = send(data);
      const Bytes reply = send(Pkt_sec_wr(1, i, false));
      // The link drops at the second sector request, so the buffer write before it is still
      // acknowledged and just the third round goes unanswered.
      const bool answered = !c.faults.silent && !(c.faults.disconnect_at && i > 2);
      EXPECT_EQ(ack, answered ? bytes(Ack_wr) : Bytes{}) << i;
      const Bytes expect = i == 2 ? c.second_reply
                           : (i == 1 ? !c.faults.silent : c.third_answered) ? bytes(Rep_sec_ok)
                                                                            : Bytes{};
      EXPECT_EQ(reply, expect) << i;
    }
    EXPECT_EQ(image_bytes(cfg_.card.image, 2, 512) == data, c.second_written);
    // A silent recorder answers nothing either, but its link stays up.
    EXPECT_EQ(rec_->link_down(), c.faults.disconnect_at != 0);
  }
}

TEST_F(RecorderTest, CorruptAtChangesOneByteOfTheNthSectorWrittenAndAnswersItAsGood) {
  // Counts sectors, not requests: the first write takes 1 to 3, so the fifth is sector 101 of the
  // card.
  cfg_.faults.corrupt_at = 5;  // the second sector of the second write
  start();
  const Bytes first = pattern(3 * 512, 1), second = pattern(4 * 512, 2);
  write_sectors(10, first, false);
  write_sectors(100, second, false);
  EXPECT_EQ(image_bytes(cfg_.card.image, 10, first.size()), first);
  Bytes want = second;
  // Flipping all eight bits changes the byte whatever its value was.
  want[512 + kCorruptByte] ^= 0xFF;
  EXPECT_EQ(image_bytes(cfg_.card.image, 100, want.size()), want);
  // The transfer buffer still holds what the host sent.
  EXPECT_EQ(send(Pkt_buf_rd(4)), second);
}

// A failing drive: every request that touches a bad sector, at either end or across it, is answered
// not ready and carried out not at all; its neighbours and the other drive work.
TEST_F(RecorderTest, BadSectorsAnswerNotReadyToEveryRequestTouchingThem) {
  cfg_.card.bad_sectors = {{100, 109}, {500, 500}};
  start();
  struct Case {
    Packet request;
    Packet reply;
  };
  // Ranges include both ends. The read of 96 from sector 60 covers 60 to 155, so its first and
  // last sectors are good and only a test for overlap finds the bad ones between.
  const Case cases[] = {
      {Pkt_sec_rd(1, 99, false), Rep_sec_ok},    {Pkt_sec_rd(1, 100, false), Rep_not_rdy},
      {Pkt_sec_rd(1, 109, false), Rep_not_rdy},  {Pkt_sec_rd(1, 110, false), Rep_sec_ok},
      {Pkt_sec_rd(2, 98, false), Rep_sec_ok},    {Pkt_sec_rd(2, 99, false), Rep_not_rdy},
      {Pkt_sec_rd(96, 405, false), Rep_not_rdy},  // ends on 500
      {Pkt_sec_rd(96, 404, false), Rep_sec_ok},   // ends on 499
      {Pkt_sec_rd(96, 501, false), Rep_sec_ok},  {Pkt_sec_rd(96, 60, false), Rep_not_rdy},  // across the range
      {Pkt_sec_rd(1, 100, true), Rep_sec_ok},    // the disk has no bad sectors
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(bytes(c.request)));
    EXPECT_EQ(send(c.request), bytes(c.reply));
  }
  const Bytes good = pattern(2 * 512, 4);
  write_sectors(98, good, false);
  send(Pkt_buf_wr(2));
  send(pattern(2 * 512, 5));
  // Covers sector 99, which is good, and 100, which is bad. Sector 99 must keep its old data too:
  // the request is refused as a whole, not carried out up to the bad sector.
  EXPECT_EQ(send(Pkt_sec_wr(2, 99, false)), bytes(Rep_not_rdy));
  EXPECT_EQ(image_bytes(cfg_.card.image, 98, good.size()), good) << "a write touching a bad sector is not carried out";
}

TEST(SectorRanges, ParsesFirstLastListsAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<SectorRange> ranges;
  };
  // 4294967295 is the largest 32-bit sector number, and one more is refused rather than wrapped to
  // 0.
  const Case cases[] = {
      {"10-20", true, {{10, 20}}},
      {"0-0,7-9,4294967295-4294967295", true, {{0, 0}, {7, 9}, {4294967295u, 4294967295u}}},
      {"", false, {}},        {"5", false, {}},       {"9-5", false, {}},    {"1-2,", false, {}},
      {"1-2,,3-4", false, {}}, {"a-b", false, {}},    {"-5", false, {}},     {"1-4294967296", false, {}},
      {"1 -2", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<SectorRange> got;
    EXPECT_EQ(parse_sector_ranges(c.text, got), c.ok);
    // Holds for refused texts as well: "1-2,,3-4" must not leave the range 1-2 behind.
    EXPECT_EQ(got, c.ranges);
  }
}

}  // namespace
}  // namespace vem::emu
