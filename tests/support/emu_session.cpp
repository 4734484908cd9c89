/*
 * Runs a Session against the in-process emulator on image files in a temporary folder. Each start
 * builds an emulator driver, wraps it in a tap and hands that to a new Session, so button presses
 * dispatched to the session pass through the tap, which notes sector requests on the way. Tests
 * then compare those notes with the image files, which are read and written directly. The tap
 * belongs to the session, so its records can be read only while that session lives.
 */
#include "support/emu_session.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "disk/size_dialog.h"
#include "backends/emu_driver.h"

namespace vem::test {

// Forwards every call to the emulator and keeps the sector write requests among the writes.
class EmuSessionTest::Tap : public Driver {
 public:
  explicit Tap(std::unique_ptr<Driver> inner) : inner_(std::move(inner)) {}
  std::uint32_t open() override { return inner_->open(); }
  std::uint32_t get_status(QueueStatus& out) override { return inner_->get_status(out); }
  std::uint32_t read(std::uint8_t* dst, std::uint32_t count, std::uint32_t& got) override {
    return inner_->read(dst, count, got);
  }
  std::uint32_t write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) override {
    // Counted before forwarding, so a request the emulator then fails is included. The length test
    // comes first and keeps the byte reads inside the buffer.
    if (count == 8 && src[0] == '1' && (src[1] == 'r' || src[1] == 'w') && src[7] == 'Y') ++requests;
    if (count == 8 && src[0] == '1' && src[1] == 'w' && src[7] == 'Y') {
      // The sector number is 28 bits, low byte first, with its top four bits in the low half of
      // byte 6; bit 4 of that byte picks the disk. Bytes 3 to 6 of 3F 00 00 10 give sector 63 on
      // the disk.
      const std::uint32_t lba = src[3] | (src[4] << 8) | (src[5] << 16) | ((src[6] & 0x0Fu) << 24);
      writes.push_back({(src[6] & 0x10) != 0, lba, src[2]});
    }
    return inner_->write(src, count, put);
  }
  std::uint32_t close() override { return inner_->close(); }
  std::uint64_t await_status(std::uint32_t want, std::uint64_t max_queries, QueueStatus& out,
                             std::uint32_t& last_status) override {
    return inner_->await_status(want, max_queries, out, last_status);
  }
  vem::Reason last_error() const override { return inner_->last_error(); }

  std::vector<SectorWrite> writes;
  std::uint32_t requests = 0;

 private:
  std::unique_ptr<Driver> inner_;
};

void EmuSessionTest::SetUp() {
  std::string t = (std::filesystem::temp_directory_path() / "vem-emu-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so it needs the writable string, and the folder name is
  // taken from it afterwards.
  ASSERT_NE(::mkdtemp(t.data()), nullptr);
  dir_ = t;
  card_image = path("card.img");
  disk_image = path("disk.img");
}

void EmuSessionTest::TearDown() {
  // The session goes first, as its emulator works on images in the folder removed next.
  session.reset();
  std::filesystem::remove_all(dir_);
}

void EmuSessionTest::start(const std::string& card, const std::string& disk, emu::Faults faults) {
  EmuDrives d;
  d.faults = faults;
  start_with(card, disk, d);
}

void EmuSessionTest::start(const EmuDrives& d) {
  start_with(d.card_secs ? card_image : "", d.disk_secs ? disk_image : "", d);
}

void EmuSessionTest::start_with(const std::string& card, const std::string& disk, const EmuDrives& d) {
  // Ends the previous session before a new emulator takes up what may be the same images.
  session.reset();
  EmuConfig cfg;
  cfg.recorder.faults = d.faults;
  for (auto [drive, image_path, secs] : {std::tuple{&cfg.recorder.card, card, d.card_secs},
                                         std::tuple{&cfg.recorder.disk, disk, d.disk_secs}}) {
    drive->image = image_path;
    drive->create_sectors = secs;
    drive->heads = d.heads;
    drive->sectors_per_track = d.spt;
  }
  auto tap = std::make_unique<Tap>(std::make_unique<EmuDriver>(cfg));
  // Taken before the move, which leaves `tap` empty.
  tap_ = tap.get();
  session = std::make_unique<Session>(ui, std::move(tap));
  ASSERT_EQ(st().link.Link_ok, 1) << session->driver().last_error();
}

void EmuSessionTest::ident(int drive) {
  // Drives 1 to 4 map to Button27 to Button30, so drive 2 presses Button28.
  session->dispatch(drive == 0 ? "Button18Click" : "Button" + std::to_string(26 + drive) + "Click");
}

void EmuSessionTest::make(std::uint16_t drive, int minus, int result, std::deque<bool> answers) {
  ui.yes_no = std::move(answers);
  ui.size_dialog_results = {result};
  ui.on_size_dialog = [minus](SizeDialog& d) {
    for (int i = 0; i < minus; ++i) d.Button4Click();
  };
  session->dispatch("Button" + std::to_string(31 + drive) + "Click");
  // Cleared so that a later size dialog does not get these presses too.
  ui.on_size_dialog = nullptr;
}

int EmuSessionTest::find_item(const std::string& name) {
  const auto all = items();
  // The length check keeps size() - 6 from wrapping round on short items; among equal names the
  // first wins.
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].size() >= 6 && all[i].substr(0, all[i].size() - 6) == name) return static_cast<int>(i);
  return -1;
}

void EmuSessionTest::click_item(const std::string& name, bool add) {
  const int i = find_item(name);
  ASSERT_GE(i, 0) << name;
  if (!add)
    for (int j = 0; j < form().item_count("ListBox1"); ++j) form().set_selected("ListBox1", j, false);
  // Focus and selection are set before the dispatch, so the click handler finds them in place.
  form().set_item_index("ListBox1", i);
  form().set_selected("ListBox1", i, true);
  session->dispatch("ListBox1Click");
}

const std::vector<SectorWrite>& EmuSessionTest::writes() const { return tap_->writes; }

// The request count is left running, since fault positions are counted from the start.
void EmuSessionTest::forget_writes() { tap_->writes.clear(); }

std::uint32_t EmuSessionTest::sector_requests() const { return tap_->requests; }

std::vector<std::uint8_t> EmuSessionTest::image(bool disk, std::uint32_t lba, std::uint32_t count) const {
  std::vector<std::uint8_t> out(std::size_t{count} * 512);
  const int fd = ::open((disk ? disk_image : card_image).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  // Widened before multiplying, as sector 10000000 already lies beyond 32 bits of byte offset.
  const ssize_t n = ::pread(fd, out.data(), out.size(), static_cast<off_t>(lba) * 512);
  ::close(fd);
  // A read that crosses the end of the image returns fewer bytes, and a failed one returns none.
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

void EmuSessionTest::put_image(bool disk, std::uint32_t lba, const std::vector<std::uint8_t>& bytes) const {
  // Without O_CREAT a missing image fails the test instead of being made here.
  const int fd = ::open((disk ? disk_image : card_image).c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(lba) * 512),
            static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

}  // namespace vem::test
