#pragma once
// The folder server's log: standard error while it serves in the foreground, each line after its
// local time ("2027-01-05 03:55:12 vemctl: ..."), the system log once it serves in the
// background (its standard error is gone then).

#include <string>

namespace vem {

class ServerLog {
 public:
  void line(const std::string& text);
  void to_system_log();

 private:
  bool system_ = false;
};

}  // namespace vem
