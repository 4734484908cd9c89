#pragma once
// A scripted recorder on a pseudo-terminal, for the link under faults: the emulator's recorder
// model answers behind the master side, and a script may change each reply before it goes out
// (cut it, garble it, add bytes) or hang up after it, as an unplugged recorder does. The
// program under test opens path(), a symlink to the slave side: a new peer linked at the same
// path stands for the recorder plugged back in (as /dev/serial/by-id names it again).

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

#include "emu/recorder.h"

namespace vem::test {

class PtyPeer {
 public:
  // What to do with reply n (counted from 1): the bytes to send instead (edit `reply`), and
  // whether to hang up a moment after them.
  using Script = std::function<bool(std::size_t n, emu::Reply& reply)>;  // true: hang up after

  // Serves a recorder on the card image `card` (made at `card_secs` sectors when missing), and
  // links `path` to its slave side.
  PtyPeer(const std::string& path, const std::string& card, std::uint32_t card_secs, Script script = {});
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  bool ready() const { return master_ >= 0; }
  bool hung_up() const { return hung_up_; }
  std::size_t replies() const { return replies_; }

 private:
  void serve();
  bool send_all(const emu::Reply& bytes);

  emu::Recorder rec_;
  Script script_;
  int master_ = -1;
  int stop_[2] = {-1, -1};
  std::atomic<bool> hung_up_{false};
  std::atomic<std::size_t> replies_{0};
  std::thread thread_;
};

}  // namespace vem::test
