/*
 * Runs the recorder model behind a pseudo-terminal on a thread of its own. The constructor opens
 * the card, the terminal and a stop pipe, links the path, and only then starts serve, which feeds
 * incoming bytes to the model and passes each reply through the script before sending it.
 */
#include "support/pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <vector>

namespace vem::test {

namespace {

emu::RecorderConfig card_config(const std::string& card, std::uint32_t card_secs) {
  emu::RecorderConfig cfg;
  cfg.card.image = card;
  cfg.card.create_sectors = card_secs;
  return cfg;
}

// Long enough for the other side to have taken what was sent before the line goes dead.
constexpr auto kBeforeHangUp = std::chrono::milliseconds(100);

}  // namespace

PtyPeer::PtyPeer(const std::string& path, const std::string& card, std::uint32_t card_secs, Script script)
    : rec_(card_config(card, card_secs)), script_(std::move(script)) {
  if (!rec_.open().empty()) return;
  termios raw{};
  ::cfmakeraw(&raw);
  int slave = -1;
  char name[256] = {};
  if (::openpty(&master_, &slave, name, &raw, nullptr) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0) return;
  ::close(slave);
  std::error_code ec;
  // create_symlink fails on an existing name, so the link of an earlier peer has to go first.
  std::filesystem::remove(path, ec);
  std::filesystem::create_symlink(name, path, ec);
  if (ec) {
    ::close(master_);
    master_ = -1;
    return;
  }
  thread_ = std::thread([this] { serve(); });
}

PtyPeer::~PtyPeer() {
  if (stop_[1] >= 0) {
    // A pipe just made takes one byte; a cast alone does not satisfy a fortified write().
    [[maybe_unused]] const ssize_t woken = ::write(stop_[1], "x", 1);
  }
  // The thread may close master_ itself on a hang-up, so the descriptors are looked at only after
  // the join.
  if (thread_.joinable()) thread_.join();
  if (master_ >= 0) ::close(master_);
  for (int fd : stop_)
    if (fd >= 0) ::close(fd);
}

bool PtyPeer::send_all(const emu::Reply& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    // A full terminal buffer or a signal is no failure: wait up to a second for room, then write
    // the rest.
    pollfd p{master_, POLLOUT, 0};
    ::poll(&p, 1, 1000);
  }
  return true;
}

void PtyPeer::serve() {
  std::vector<std::uint8_t> in(65536);
  std::vector<emu::Reply> out;
  for (;;) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) {
      if (fds[0].revents & (POLLHUP | POLLERR)) ::poll(nullptr, 0, 5);  // no client yet: do not spin
      continue;
    }
    const ssize_t n = ::read(master_, in.data(), in.size());
    if (n <= 0) continue;
    out.clear();
    rec_.feed({in.data(), static_cast<std::size_t>(n)}, out);
    for (emu::Reply& reply : out) {
      const bool hang_up = script_ && script_(++replies_, reply);
      if (!send_all(reply)) return;
      if (hang_up) {
        std::this_thread::sleep_for(kBeforeHangUp);
        ::close(master_);
        // With -1 here ready() turns false and the destructor does not close the descriptor again.
        // Replies still left in out are dropped.
        master_ = -1;
        hung_up_ = true;
        return;
      }
    }
  }
}

}  // namespace vem::test
