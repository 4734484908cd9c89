#pragma once
// Moving the recorder's transfer buffer and RAM to and from Ram_buf: Read_Buf/Write_Buf (the
// data phase of every sector transfer), Read_RAM/Write_RAM, and the four buttons. The buttons
// leave their outcome in bytes: asked, moved, and why they stopped.

#include <cstdint>

#include "model/env.h"
#include "records/packets.h"

namespace vem {

class HandlerTable;
class Link;

class BufferTransfers {
 public:
  BufferTransfers(Env env, Link& link);
  void register_handlers(HandlerTable& table);

  void Read_Buf(std::uint32_t n);   // n blocks of the transfer buffer into Ram_buf
  void Write_Buf(std::uint32_t n);  // n blocks of Ram_buf into the transfer buffer
  std::uint32_t Read_RAM();   // the recorder's RAM into Ram_buf; returns the bytes gathered
  std::uint32_t Write_RAM();  // Ram_buf into the recorder's RAM; returns the bytes the driver took

  void Button6Click();   // RD BUF/USB: timed read of the whole transfer buffer
  void Button7Click();   // WR BUF/USB
  void Button12Click();  // RD RAM/USB
  void Button13Click();  // WR RAM/USB

 private:
  void say(const char* text);
  bool send_request(const Packet& packet);
  void send_read_ack();
  void await_write_ack();
  // The button's outcome: bytes asked and moved; a link failure or a short transfer fails it.
  void judge(std::uint32_t asked, std::uint32_t done);

  Env env_;
  Link& link_;
};

}  // namespace vem
