#include "folder/server_log.h"

#include <syslog.h>

#include <ctime>
#include <iostream>

#include "base/clock.h"
#include "base/cp1250.h"

namespace vem {

void ServerLog::line(const Reason& reason) {
  const std::string text = teller_ ? teller_(reason) : to_utf8(reason.text());
  if (system_) {
    ::syslog(LOG_ERR, "%s", text.c_str());
  } else {
    // The system log stamps its lines itself; these are read later, beside other programs' logs.
    const std::tm now = local_now();
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &now);
    std::cerr << stamp << " vemctl: " << text << std::endl;
  }
}

void ServerLog::to_system_log() {
  ::openlog("vemctl", LOG_PID, LOG_USER);
  system_ = true;
}

}  // namespace vem
