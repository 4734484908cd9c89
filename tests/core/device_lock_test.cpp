// One program at a time on a recorder: a tty or an emulator image held by one program is refused
// to the next, which is told who holds it, and the holder goes on undisturbed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/session.h"
#include "backends/emu_driver.h"
#include "backends/tty_driver.h"
#include "emu/drive.h"
#include "link/driver.h"
#include "records/packets.h"
#include "support/scripted_ui.h"

namespace vem {
namespace {

namespace fs = std::filesystem;

// Checks that a held device refuses a second open, names the holder's process and is free again
// after release. The tty tests open both drivers in this process on a pseudo-terminal, so the pid
// expected is the test's own; the image test forks a child as holder, so the pid must be the
// child's. In each test the holder has to be open before the second open is tried.
std::string by_me() { return "in use by process " + std::to_string(::getpid()); }

TEST(DeviceLock, ASecondOpenOfAHeldTtyIsRefusedAndTheHolderGoesOn) {
  char name[256];
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  ::close(slave);
  TtyDriver holder(name, 500);
  ASSERT_EQ(holder.open(), status::ok) << holder.last_error();

  TtyDriver second(name, 500);
  EXPECT_EQ(second.open(), status::not_opened);
  EXPECT_EQ(second.last_error().code, Why::in_use) << second.last_error();
  EXPECT_NE(second.last_error().text().find(by_me()), std::string::npos) << second.last_error();
  EXPECT_EQ(second.last_error().text().find(name), std::string::npos) << "the caller names the device";

  // The refused open changed nothing on the line: the holder's bytes still go both ways.
  std::uint32_t put = 0, got = 0;
  ASSERT_EQ(holder.write(Ack_rd.data(), 8, put), status::ok);
  std::uint8_t seen[8] = {};
  ASSERT_EQ(::read(master, seen, 8), 8);
  EXPECT_TRUE(std::equal(seen, seen + 8, Ack_rd.begin()));
  ASSERT_EQ(::write(master, Ack_wr.data(), 8), 8);
  std::uint8_t back[8] = {};
  ASSERT_EQ(holder.read(back, 8, got), status::ok) << holder.last_error();
  EXPECT_TRUE(std::equal(back, back + 8, Ack_wr.begin()));

  // Once the holder lets go, the next program gets it.
  holder.close();
  // The same object is opened again, so a refused open must leave the driver fit for another try.
  EXPECT_EQ(second.open(), status::ok) << second.last_error();
  ::close(master);
}

TEST(DeviceLock, AWindowStartedOnAHeldDeviceSaysWhoHoldsIt) {
  char name[256];
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  ::close(slave);
  TtyDriver holder(name, 500);
  ASSERT_EQ(holder.open(), status::ok) << holder.last_error();
  ScriptedUi ui;
  // The constructor itself tries the open, so its result can be read from the state and the labels
  // straight away.
  Session session(ui, std::make_unique<TtyDriver>(name, 500));
  EXPECT_EQ(session.state().link.Link_ok, 0);
  EXPECT_EQ(session.form().text("Label1"), "USB Error !");
  EXPECT_NE(session.form().text("Label5").find(by_me()), std::string::npos) << session.form().text("Label5");
  ::close(master);
}

// A child process that holds an image through the emulator's drive until told to end.
class ImageHolder {
 public:
  // Returns only after the child has answered 'y' or 'n' over the ready pipe, so held() is settled
  // and no test races the child's open. If a pipe or the fork fails, held_ stays false.
  explicit ImageHolder(const std::string& image) {
    int ready[2], end[2];
    if (::pipe(ready) != 0 || ::pipe(end) != 0) return;
    pid_ = ::fork();
    // The child drops its copy of end's write side; otherwise its read below would never see end
    // of file. It leaves by _exit, so it doesn't run on into the parent's tests.
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(end[1]);
      emu::DriveConfig cfg;
      cfg.image = image;
      emu::Drive drive;
      const char ok = drive.open(cfg, true).empty() ? 'y' : 'n';
      (void)!::write(ready[1], &ok, 1);
      char c;
      (void)!::read(end[0], &c, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(end[0]);
    end_ = end[1];
    char ok = 'n';
    // The parent has closed its own write side, so a child that dies unanswered gives a read of 0
    // here, not a hang.
    held_ = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
    ::close(ready[0]);
  }
  ~ImageHolder() { release(); }
  // Closing end_ wakes the child with end of file, and waitpid returns once it is gone along with
  // its open image. Setting pid_ to -1 makes the destructor's second call do nothing.
  void release() {
    if (pid_ <= 0) return;
    ::close(end_);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool held() const { return held_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int end_ = -1;
  bool held_ = false;
};

TEST(DeviceLock, AnImageAnotherProgramHoldsIsRefusedWithItsProcess) {
  const fs::path img = fs::temp_directory_path() / ("vem-lock-" + std::to_string(::getpid()) + ".img");
  // The comma expression creates the file first, as resize_file needs an existing one, then passes
  // on its path: 64 sectors of 512 bytes.
  fs::resize_file((::close(::open(img.c_str(), O_CREAT | O_WRONLY, 0644)), img), 512 * 64);
  struct Case {
    const char* name;
    bool card;
  };
  for (const Case c : {Case{"card", true}, Case{"disk", false}}) {
    SCOPED_TRACE(c.name);
    ImageHolder holder(img.string());
    ASSERT_TRUE(holder.held());
    EmuConfig cfg;
    (c.card ? cfg.recorder.card : cfg.recorder.disk).image = img.string();
    EmuDriver second(cfg);
    EXPECT_EQ(second.open(), status::not_opened);
    // The pid has to be read before release(), which resets it to -1.
    EXPECT_NE(second.last_error().text().find("in use by process " + std::to_string(holder.pid())), std::string::npos)
        << second.last_error();
    holder.release();
    EmuDriver after(cfg);
    EXPECT_EQ(after.open(), status::ok) << after.last_error();
  }
  fs::remove(img);
}

}  // namespace
}  // namespace vem
