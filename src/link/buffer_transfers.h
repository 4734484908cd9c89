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

  // Leaves: the n blocks in Ram_buf from byte 0, Usb_buf, the status text in Label1; Link_error = 1
  // when the request, the data or the acknowledgement failed, else 0.
  void Read_Buf(std::uint32_t n);   // n blocks of the transfer buffer into Ram_buf
  // Reads: Ram_buf (n blocks from byte 0). Leaves: Label1 (the bytes sent, then the status);
  // Link_error = 1 when the request, the block or the acknowledgement failed, else 0.
  void Write_Buf(std::uint32_t n);  // n blocks of Ram_buf into the transfer buffer
  // Leaves: Ram_buf (131072 bytes), the bytes gathered in Label11, Link_error as Read_Buf does.
  std::uint32_t Read_RAM();   // the recorder's RAM into Ram_buf; returns the bytes gathered
  // Reads: Ram_buf (131072 bytes). Leaves: Label1, Link_error as Write_Buf does.
  std::uint32_t Write_RAM();  // Ram_buf into the recorder's RAM; returns the bytes the driver took

  // Leaves: Ram_buf (up to 49152 bytes), Wait_on = 0, Timer1's period at 20 s, Label11, Link_error.
  void Button6Click();   // RD BUF/USB: timed read of the whole transfer buffer
  // Reads: Ram_buf (49152 bytes). Leaves: Label11 (Wr_bytes), Link_error.
  void Button7Click();   // WR BUF/USB
  // Leaves: what Read_RAM leaves; "Byly bledy" or "Read OK" in Label1.
  void Button12Click();  // RD RAM/USB
  // Leaves: what Write_RAM leaves; "Byly bledy" or "Write OK" in Label1.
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
