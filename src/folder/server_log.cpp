/*
 * One flag picks where a line goes: standard error until to_system_log sets it, syslog from then
 * on.
 */
#include "folder/server_log.h"

#include <syslog.h>

#include <iostream>

namespace vem {

void ServerLog::line(const std::string& text) {
  if (system_) {
    ::syslog(LOG_ERR, "%s", text.c_str());
  } else {
    std::cerr << "vemctl: " << text << std::endl;
  }
}

void ServerLog::to_system_log() {
  ::openlog("vemctl", LOG_PID, LOG_USER);
  system_ = true;
}

}  // namespace vem
