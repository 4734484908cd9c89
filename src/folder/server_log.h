#pragma once
// The folder server's log: standard error while it serves in the foreground, the system log once
// it serves in the background (its standard error is gone then).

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
