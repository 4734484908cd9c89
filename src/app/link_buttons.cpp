#include "app/link_buttons.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "link/buffer_transfers.h"
#include "model/controls.h"
#include "model/form_model.h"
#include "model/handlers.h"
#include "model/ui.h"

namespace vem {
namespace {

std::string hex2(std::uint8_t b) {
  char s[3];
  std::snprintf(s, sizeof s, "%02X", b);
  return s;
}

}  // namespace

void LinkWindow::step(std::string_view text) { env_.form.set_text(ctl::Label1, text); }

void LinkWindow::note(std::string_view text) { env_.form.set_text(ctl::Label5, text); }

void LinkWindow::tally(std::string_view text) { env_.form.set_text(ctl::Label11, text); }

void LinkWindow::show() { env_.ui.repaint(); }

void LinkWindow::pump() { env_.ui.process_messages(); }

void LinkWindow::timed_wait(int ms) { env_.form.set_timer_period(ms); }

// ProgressBar1 steps once per request: scaled to the requests of one transfer, it is full when
// the last one is sent, however long the range.
void LinkWindow::begin(std::uint32_t requests) {
  env_.form.set_position(ctl::ProgressBar1, 0);
  env_.form.set_max(ctl::ProgressBar1, static_cast<int>(std::max<std::uint32_t>(requests, 1)));
}

// The bar is left to a caller that counts on it (Write SEC); an empty or full one belongs to no
// transfer under way, and this one gets a scale of its own.
void LinkWindow::begin_write(std::uint32_t requests) {
  const ControlState bar = env_.form.snapshot(ctl::ProgressBar1);
  if (bar.position <= bar.min || bar.position >= bar.max) begin(requests);
}

void LinkWindow::request(const Packet& packet) {
  env_.form.set_text(ctl::Label6, hex2(packet[3]));
  env_.form.set_text(ctl::Label7, hex2(packet[4]));
  env_.form.set_text(ctl::Label8, hex2(packet[5]));
  env_.form.set_text(ctl::Label22, hex2(packet[6]));
  env_.form.step_it(ctl::ProgressBar1);
  env_.ui.repaint();
}

void LinkWindow::message(const Reason& why) { env_.ui.message(why.text()); }

void LinkButtons::register_handlers(HandlerTable& table) {
  table.add(ctl::Button6Click, [this] { buffers_.read_buffer_timed(); });
  table.add(ctl::Button7Click, [this] { buffers_.write_buffer(); });
  table.add(ctl::Button12Click, [this] { buffers_.read_ram(); });
  table.add(ctl::Button13Click, [this] { buffers_.write_ram(); });
}

}  // namespace vem
