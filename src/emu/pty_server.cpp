#include "emu/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace vem::emu {

namespace {

std::string sys_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A client is there while the master does not report a hang-up (the slave has no opener).
bool client_absent(int master) {
  pollfd p{master, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) && !(p.revents & POLLIN);
}

}  // namespace

PtyServer::~PtyServer() {
  if (notify_ >= 0) ::close(notify_);
  if (master_ >= 0) ::close(master_);
}

std::string PtyServer::open() {
  termios raw{};
  ::cfmakeraw(&raw);  // no echo, no CR/LF translation, no XON/XOFF
  raw.c_cflag |= CLOCAL | CREAD;
  int slave = -1;
  char name[256] = {};
  if (::openpty(&master_, &slave, name, &raw, nullptr) != 0) return sys_error("openpty");
  ::close(slave);  // the settings stay with the pair; holding it would hide a client's hang-up
  path_ = name;
  if (::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK) != 0 ||
      ::fcntl(master_, F_SETFD, FD_CLOEXEC) != 0)
    return sys_error("pty master");
  notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (notify_ < 0 || ::inotify_add_watch(notify_, name, IN_OPEN) < 0) return sys_error("inotify");
  return {};
}

void PtyServer::drain_notify(bool& seen) {
  alignas(inotify_event) char buf[4096];
  while (::read(notify_, buf, sizeof buf) > 0) seen = true;
}

// Sleeps until a client has the slave open; false when `once` has nothing left to wait for.
bool PtyServer::wait_for_client(bool& seen) {
  for (;;) {
    drain_notify(seen);
    if (!client_absent(master_)) return seen = true;
    pollfd p{notify_, POLLIN, 0};
    if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
  }
}

namespace {

// Feeds the recorder the host's bytes that have crossed the link by now; queues its replies.
void feed_arrived(Recorder& rec, Outbox& inbound, Outbox& outbox, std::int64_t now, std::vector<Reply>& replies) {
  for (auto bytes = inbound.due(now); !bytes.empty() && !rec.link_down(); bytes = inbound.due(now)) {
    replies.clear();
    rec.feed(bytes, replies);
    inbound.consume(bytes.size());
    for (auto& r : replies) outbox.push(std::move(r), now);
  }
}

// What the host sent before it went reaches the recorder all the same, as on a real line (a
// packet cut in two would garble every packet of the next client); the replies go nowhere.
void deliver_rest(Recorder& rec, Outbox& inbound) {
  Outbox nowhere;
  std::vector<Reply> replies;
  while (inbound.pending() > 0 && !rec.link_down())
    feed_arrived(rec, inbound, nowhere, inbound.due_at_ns(inbound.pending()), replies);
  inbound.clear();
}

// Nanoseconds until `quantum` more bytes of the box fall due (0 when they are), or -1 when it is
// empty.
std::int64_t ns_until(const Outbox& box, std::size_t quantum, std::int64_t now) {
  if (box.pending() == 0) return -1;
  return std::max<std::int64_t>(0, box.due_at_ns(quantum) - now);
}

std::int64_t sooner(std::int64_t a, std::int64_t b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

// Waits in ppoll(2), to the nanosecond the clock gives: a paced link's bytes fall due between
// milliseconds, and rounding each wait up would stretch every exchange.
int wait_on(pollfd* fds, nfds_t n, std::int64_t timeout_ns) {
  if (timeout_ns < 0) return ::ppoll(fds, n, nullptr, nullptr);
  const timespec ts{static_cast<time_t>(timeout_ns / 1'000'000'000), static_cast<long>(timeout_ns % 1'000'000'000)};
  return ::ppoll(fds, n, &ts, nullptr);
}

}  // namespace

std::string PtyServer::serve(Recorder& rec, const ServeOptions& opt) {
  Outbox outbox(opt.shape);   // replies on their way to the host
  Outbox inbound(opt.shape);  // the host's bytes on their way to the recorder
  std::vector<std::uint8_t> in(65536);
  std::vector<Reply> replies;
  bool seen = false;
  // A paced link moves bytes about once a millisecond, not each byte as it falls due.
  const std::size_t quantum = std::max<std::size_t>(1, opt.shape.bytes_per_s / 1000);
  while (!rec.link_down()) {
    std::int64_t now = now_ns();
    feed_arrived(rec, inbound, outbox, now, replies);
    if (rec.link_down()) break;
    const bool due = outbox.pending() > 0 && outbox.due_at_ns(quantum) <= now;
    const std::int64_t timeout = sooner(due ? -1 : ns_until(outbox, quantum, now), ns_until(inbound, quantum, now));
    pollfd fds[2] = {{master_, static_cast<short>(POLLIN | (due ? POLLOUT : 0)), 0}, {notify_, POLLIN, 0}};
    if (wait_on(fds, 2, timeout) < 0) {
      if (errno == EINTR) continue;
      return sys_error("poll");
    }
    if (fds[1].revents & POLLIN) drain_notify(seen);
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(master_, in.data(), in.size());
      if (n > 0) {
        seen = true;
        inbound.push(std::vector<std::uint8_t>(in.begin(), in.begin() + n), now_ns());
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) return sys_error("pty read");
    }
    if ((fds[0].revents & POLLHUP) && client_absent(master_)) {
      outbox.clear();  // nobody to send them to
      deliver_rest(rec, inbound);
      if (opt.once && seen) return {};
      if (!wait_for_client(seen)) return sys_error("waiting for a client");
      continue;
    }
    if (fds[0].revents & POLLOUT) {
      // One write per round when chunked, so the pieces leave separately. What is due is taken
      // at one instant: on a paced link, bytes falling due meanwhile wait for the next round
      // rather than going out in a stream of tiny writes.
      now = now_ns();
      do {
        const auto bytes = outbox.due(now);
        if (bytes.empty()) break;
        const std::size_t len = opt.chunk ? std::min(bytes.size(), opt.chunk) : bytes.size();
        const ssize_t n = ::write(master_, bytes.data(), len);
        if (n <= 0) break;  // full (or the client went: the hang-up is seen next round)
        outbox.consume(static_cast<std::size_t>(n));
      } while (opt.chunk == 0);
    }
  }
  return {};
}

}  // namespace vem::emu
