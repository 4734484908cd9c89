#pragma once
// The application shell: the start values of the shared state, the opening of the link, and the
// shell's own handlers: EXIT, "X" (empty the receive queue), ABORT and Timer1's tick.

#include <cstdint>
#include <functional>

#include "model/env.h"

namespace vem {

class HandlerTable;
class Link;

class Shell {
 public:
  Shell(Env env, Link& link);
  void register_handlers(HandlerTable& table);

  // The main window's construction steps; make_boot_sector fills Boot_sec with a new volume's
  // defaults.
  void start_up(const std::function<void()>& make_boot_sector);

  // "X" as operations: the bytes the recorder has queued (shown in Label4), and reading and
  // dropping them.
  std::uint32_t queued_bytes();
  void drain_queued();

  void Button3Click();   // EXIT
  void Button4Click();   // "X": asks before it empties a queue that holds bytes
  void Button20Click();  // ABORT
  void Timer1Timer();

 private:
  Env env_;
  Link& link_;
};

}  // namespace vem
