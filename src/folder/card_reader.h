#pragma once
// Sector reads for the folder on the Session's link, and the link's health across calls. A failed
// read fails its call with EIO; a recorder that went away, or a drive that answered not ready
// (the card may have changed: nothing read before can be trusted), fails every later call too.

#include <cerrno>
#include <cstdint>
#include <string>

#include "app/session.h"
#include "folder/server_log.h"

namespace vem {

class CardReader {
 public:
  CardReader(Session& session, ServerLog& log);

  // `count` sectors from `lba` of the mounted drive into dst: 0, or -EIO.
  int read(std::uint32_t lba, std::uint32_t count, std::uint8_t* dst);
  // A step on the link failed while doing `what` (a read, or one of the folder's writes): says so
  // in the log and returns -EIO; a lost link or a drive not ready fails every later call too.
  int fail(const std::string& what);
  // -EIO once the folder serves nothing more, else 0.
  int usable() const { return broken_ ? -EIO : 0; }

  const State& state() const { return session_.state(); }
  State& state() { return session_.state(); }
  ServerLog& log() { return log_; }

 private:
  Session& session_;
  ServerLog& log_;
  bool broken_ = false;
};

}  // namespace vem
