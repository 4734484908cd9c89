#pragma once
// The folder server's log: standard error while it serves in the foreground, each line after its
// local time ("2027-01-05 03:55:12 vemctl: ..."), the system log once it serves in the
// background (its standard error is gone then).

#include <functional>
#include <string>

#include "model/reason.h"

namespace vem {

class ServerLog {
 public:
  // How a reason reads in the log: in the front end's words (vemctl's catalogue) once it gives
  // them, until then the window's text in UTF-8 (the English one where the window has none).
  using Teller = std::function<std::string(const Reason&)>;
  void tell_with(Teller teller) { teller_ = std::move(teller); }

  void line(const Reason& reason);
  void to_system_log();

 private:
  bool system_ = false;
  Teller teller_;
};

}  // namespace vem
