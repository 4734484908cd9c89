#pragma once
// Sector reads for the folder on the Session's link, and the link's health across calls. A failed
// read fails its call with EIO; a recorder that went away, or a drive that answered not ready
// (the card may have changed: nothing read before can be trusted), fails every later call too.

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>

#include "app/session.h"
#include "folder/server_log.h"

namespace vem {

class CardReader {
 public:
  CardReader(Session& session, ServerLog& log);

  // `count` sectors from `lba` of the mounted drive into dst: 0, or -EIO.
  int read(std::uint32_t lba, std::uint32_t count, std::uint8_t* dst);
  // `count` sectors from src onto the drive from `lba`, in requests of up to a chunk: 0, -EIO, or
  // -EINTR when `stop` (asked before each request) says the caller gave up.
  int write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* src, const std::function<bool()>& stop);
  // A step on the link failed while doing `what` (a read, or one of the folder's writes; its texts
  // end in the cause, %r): says so in the log and returns -EIO; a lost link or a drive not ready
  // fails every later call too.
  int fail(Why what, std::vector<ReasonArg> parts = {});
  // -EIO once the folder serves nothing more, else 0.
  int usable() const { return broken_ ? -EIO : 0; }

  // While one lives on a thread, its reads and writes fail at once with -EAGAIN, the link not
  // touched: the call under way is to be answered from what was read already.
  class CacheOnly {
   public:
    CacheOnly();
    ~CacheOnly();
    CacheOnly(const CacheOnly&) = delete;
    CacheOnly& operator=(const CacheOnly&) = delete;
    // Whether one lives on this thread.
    static bool on();
  };

  const State& state() const { return session_.state(); }
  State& state() { return session_.state(); }
  ServerLog& log() { return log_; }

 private:
  Session& session_;
  ServerLog& log_;
  std::atomic<bool> broken_ = false;  // asked without the link held
};

}  // namespace vem
