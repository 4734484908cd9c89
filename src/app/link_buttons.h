#pragma once
// The window's side of the link: the four buffer and RAM buttons, and what the link and the
// sector transfers show while they run, written into the labels, ProgressBar1 and message boxes
// as the recorder's program shows them.

#include <cstdint>
#include <string_view>

#include "link/sector_transfers.h"
#include "model/env.h"

namespace vem {

class BufferTransfers;
class HandlerTable;

// Steps in Label1, notes in Label5, tallies in Label11; each request's address bytes in
// Label6/7/8/22 and one step of ProgressBar1.
class LinkWindow : public SectorProgress {
 public:
  explicit LinkWindow(Env env) : env_(env) {}
  void step(std::string_view text) override;
  void note(std::string_view text) override;
  void tally(std::string_view text) override;
  void show() override;
  void pump() override;
  void timed_wait(int ms) override;
  void begin(std::uint32_t requests) override;
  void begin_write(std::uint32_t requests) override;
  void request(const Packet& packet) override;
  void message(const Reason& why) override;

 private:
  Env env_;
};

class LinkButtons {
 public:
  LinkButtons(Env env, BufferTransfers& buffers) : window_(env), buffers_(buffers) {}
  void register_handlers(HandlerTable& table);
  // What the link and the sector transfers show, for the window.
  SectorProgress& progress() { return window_; }

 private:
  LinkWindow window_;
  BufferTransfers& buffers_;
};

}  // namespace vem
