// The libftdi backend against an emulated FT232R with the recorder behind it: the line setup as
// the chip sees it, identification, sectors both ways, a read that times out, an unplug.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

#include "app/session.h"
#include "backends/ftdi_driver.h"
#include "support/ftdi_chip.h"
#include "support/scripted_ui.h"
#include "support/tools.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

class FtdiChipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vem-chip-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    emu::RecorderConfig cfg;
    cfg.card.image = (dir_ / "card.img").string();
    cfg.card.create_sectors = 20000;
    chip_ = std::make_unique<FtdiChip>(cfg);
    ASSERT_TRUE(chip_->ready()) << chip_->why();
  }
  void TearDown() override {
    session_.reset();
    chip_.reset();
    fs::remove_all(dir_);
  }
  void start() {
    session_ = std::make_unique<Session>(ui_, std::make_unique<FtdiDriver>(0, 300));
    ASSERT_EQ(session_->state().link.Link_ok, 1) << session_->driver().last_error();
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
  std::unique_ptr<FtdiChip> chip_;
  ScriptedUi ui_;
  std::unique_ptr<Session> session_;
};

TEST_F(FtdiChipTest, OpeningPutsTheChipInItsResetStateInOrder) {
  FtdiDriver ftdi(0);
  ASSERT_EQ(ftdi.open(), status::ok) << ftdi.last_error();
  // Interface A is wIndex 1 of every request (the baud rate's divisor keeps its high bits there).
  const std::vector<ControlRequest> expected = {
      {0x40, 0x00, 0x0000, 1},  // reset (libftdi's open)
      {0x40, 0x03, 0x4138, 0},  // 9600 baud (libftdi's open)
      {0x40, 0x0B, 0x0000, 1},  // bit mode: reset
      {0x40, 0x04, 0x0008, 1},  // 8 data bits, no parity, one stop bit
      {0x40, 0x03, 0x4138, 0},  // 9600 baud
      {0x40, 0x02, 0x0000, 1},  // no flow control
      {0x40, 0x09, 0x0002, 1},  // latency timer 2 ms
      {0x40, 0x00, 0x0001, 1},  // empty the bytes on their way to the recorder
      {0x40, 0x00, 0x0002, 1},  // empty the bytes on their way to the host
  };
  EXPECT_EQ(chip_->vendor_requests(), expected);
}

TEST_F(FtdiChipTest, IdentifiesAndMovesSectorsBothWaysByteIdentical) {
  start();
  session_->disk_buttons().set_after_ident(nullptr);  // the mount has its own tests
  session_->dispatch("Button18Click");
  EXPECT_TRUE(session_->ident().report().ok) << session_->ident().report().failure;
  EXPECT_EQ(session_->form().text("Edit5"), "00004E20 Sec");

  std::string data(200 * 512, '\0');  // three chunks, the last one short
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 512);
  std::ofstream(path("in.bin"), std::ios::binary) << data;
  session_->form().set_text("Edit3", "100");
  ui_.yes_no_cancel.push_back(Answer::yes);
  ui_.open_answers.push_back({path("in.bin")});
  session_->dispatch("Button22Click");
  ASSERT_TRUE(session_->outcome().ok) << session_->outcome().failure;
  EXPECT_EQ(slurp(path("card.img")).substr(0x100 * 512, data.size()), data);

  session_->form().set_text("Edit3", "100");
  session_->form().set_text("Edit4", "1C7");
  ui_.save_answers.push_back(path("out.bin"));
  session_->dispatch("Button19Click");
  ASSERT_TRUE(session_->outcome().ok) << session_->outcome().failure;
  EXPECT_EQ(slurp(path("out.bin")), data);
}

TEST_F(FtdiChipTest, AReadOfBytesThatNeverComeTimesOut) {
  FtdiDriver ftdi(0, 300);
  ASSERT_EQ(ftdi.open(), status::ok) << ftdi.last_error();
  chip_->silence();
  std::uint32_t put = 0, got = 0;
  ASSERT_EQ(ftdi.write(Pkt_ident_pcc.data(), 8, put), status::ok) << ftdi.last_error();
  std::uint8_t id[512];
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ftdi.read(id, sizeof id, got), status::io_error);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(ftdi.last_error().code, Why::read_timed_out) << ftdi.last_error();
}

TEST_F(FtdiChipTest, AnUnplugIsToldAsDisconnected) {
  start();
  chip_->unplug();
  session_->disk_buttons().set_after_ident(nullptr);
  session_->dispatch("Button18Click");
  EXPECT_FALSE(session_->outcome().ok);
  EXPECT_NE(session_->outcome().failure.text().find("disconnected"), std::string::npos) << session_->outcome().failure;
  EXPECT_TRUE(session_->link().lost());
}

TEST_F(FtdiChipTest, AChipAnotherProgramHasClaimedIsRefusedAndItsHolderGoesOn) {
  FtdiDriver holder(0, 300);
  ASSERT_EQ(holder.open(), status::ok) << holder.last_error();
  const Outcome refused = run(bin("vemctl") + " --device ftdi:0 ident");
  EXPECT_EQ(refused.code, 1) << refused.output;
  EXPECT_NE(refused.output.find("cannot open ftdi:0: in use by process " + std::to_string(::getpid())),
            std::string::npos)
      << refused.output;

  std::uint32_t put = 0, got = 0;
  ASSERT_EQ(holder.write(Pkt_ident_pcc.data(), 8, put), status::ok) << holder.last_error();
  std::uint8_t id[512];
  EXPECT_EQ(holder.read(id, sizeof id, got), status::ok) << holder.last_error();
  holder.close();
  const Outcome after = run(bin("vemctl") + " --device ftdi:0 ident");
  EXPECT_EQ(after.code, 0) << after.output;
}

// vemctl in a program of its own, its USB calls answered by this program's chip.
TEST_F(FtdiChipTest, VemctlIdentifiesThroughTheChipAndAnUnplugFailsItsCommandAsDisconnected) {
  const Outcome id = run(bin("vemctl") + " --device ftdi ident");
  EXPECT_EQ(id.code, 0) << id.output;
  EXPECT_NE(id.output.find("sectors: 00004E20 Sec"), std::string::npos) << id.output;

  const std::string line = "exec " + bin("vemctl") + " --device ftdi:0 sectors read 0 4E1F " + q(path("all.bin")) +
                           " >" + q(path("out.txt")) + " 2>&1";
  const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // well inside the 10 MB read
  chip_->unplug();
  int st = 0;
  ::waitpid(pid, &st, 0);
  const std::string said = slurp(path("out.txt"));
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << said;
  EXPECT_NE(said.find("disconnected"), std::string::npos) << said;
}

}  // namespace
}  // namespace vem::test
