/*
 * Builds the starting header in place: a zero fill first, then the fields at their named offsets.
 */
#include "media/wav_header.h"

#include <cstring>

namespace vem::wav {

void fill_template(Bytes<44>& h) {
  h.fill(0);
  std::memcpy(&h[Riff_id], "RIFF", 4);
  // 36 = 44 - 8: the RIFF size counts what follows it, here without data.
  st32(&h[Riff_size], 36);
  std::memcpy(&h[Wave_id], "WAVE", 4);
  std::memcpy(&h[Fmt_id], "fmt ", 4);
  st32(&h[Fmt_size], 16);
  st16(&h[Format_tag], 1);
  st16(&h[Channels], 2);
  st32(&h[Sample_rate], 44100);
  st32(&h[Byte_rate], 176000);  // never reaches a file: recomputed before every write
  st16(&h[Block_align], 4);
  st16(&h[Bits_per_sample], 16);
  std::memcpy(&h[Data_id], "data", 4);
  st32(&h[Data_size], 0);
}

}  // namespace vem::wav
