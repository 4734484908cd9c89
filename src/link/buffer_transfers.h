#pragma once
// Moving the recorder's transfer buffer and RAM to and from Ram_buf: Read_Buf/Write_Buf (the
// data phase of every sector transfer), Read_RAM/Write_RAM, and the four buttons.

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
  void Read_RAM();                  // the recorder's RAM into Ram_buf
  void Write_RAM();                 // Ram_buf into the recorder's RAM

  void Button6Click();   // RD BUF/USB: timed read of the whole transfer buffer
  void Button7Click();   // WR BUF/USB
  void Button12Click();  // RD RAM/USB
  void Button13Click();  // WR RAM/USB

 private:
  void say(const char* text);
  bool send_request(const Packet& packet);
  void send_read_ack();
  void await_write_ack();

  Env env_;
  Link& link_;
};

}  // namespace vem
