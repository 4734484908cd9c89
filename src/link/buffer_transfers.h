#pragma once
// Moving the recorder's transfer buffer and RAM to and from Ram_buf: Read_Buf/Write_Buf (the
// data phase of every sector transfer), Read_RAM/Write_RAM, and the four operations of the
// buttons (app/link_buttons.h). Those leave their outcome in bytes: asked, moved, and why they
// stopped. The steps are told to the link's progress (Label1 and Label11 in the window).

#include <cstdint>
#include <string_view>

#include "model/env.h"
#include "records/packets.h"

namespace vem {

class Link;

class BufferTransfers {
 public:
  BufferTransfers(Core core, Link& link);

  // Leaves: the n blocks in Ram_buf from byte 0, Usb_buf; Link_error = 1
  // when the request, the data or the acknowledgement failed, else 0.
  void Read_Buf(std::uint32_t n);   // n blocks of the transfer buffer into Ram_buf
  // Reads: Ram_buf (n blocks from byte 0). Leaves: Link_error = 1 when the request, the block or the acknowledgement failed, else 0.
  void Write_Buf(std::uint32_t n);  // n blocks of Ram_buf into the transfer buffer
  // Leaves: Ram_buf (131072 bytes), Link_error as Read_Buf does.
  std::uint32_t Read_RAM();   // the recorder's RAM into Ram_buf; returns the bytes gathered
  // Reads: Ram_buf (131072 bytes). Leaves: Link_error as Write_Buf does.
  std::uint32_t Write_RAM();  // Ram_buf into the recorder's RAM; returns the bytes the driver took

  // Leaves: Ram_buf (up to 49152 bytes), Wait_on = 0, Link_error; Timer1 set to 20 s.
  void read_buffer_timed();  // RD BUF/USB: timed read of the whole transfer buffer
  // Reads: Ram_buf (49152 bytes). Leaves: Link_error.
  void write_buffer();       // WR BUF/USB
  // Leaves: what Read_RAM leaves; "Byly bledy" or "Read OK" as its last step.
  void read_ram();           // RD RAM/USB
  // Leaves: what Write_RAM leaves; "Byly bledy" or "Write OK" as its last step.
  void write_ram();          // WR RAM/USB

 private:
  void say(std::string_view text);
  void show();
  void tally(std::string_view text);
  bool send_request(const Packet& packet);
  void send_read_ack();
  void await_write_ack();
  // The button's outcome: bytes asked and moved; a link failure or a short transfer fails it.
  void judge(std::uint32_t asked, std::uint32_t done);

  Core core_;
  Link& link_;
};

}  // namespace vem
