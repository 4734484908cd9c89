#include "records/wav_header.h"

#include <cstring>

namespace vem::wav {
namespace {
void put_ids(Bytes<44>& h) {
  std::memcpy(&h[Riff_id], "RIFF", 4);
  std::memcpy(&h[Wave_id], "WAVE", 4);
  std::memcpy(&h[Fmt_id], "fmt ", 4);
  std::memcpy(&h[Data_id], "data", 4);
  st32(&h[Fmt_size], kPlainFmtSize);
}
}  // namespace

void fill_template(Bytes<44>& h) {
  h.fill(0);
  put_ids(h);
  st32(&h[Riff_size], 36);
  st16(&h[Format_tag], 1);
  st16(&h[Channels], 2);
  st32(&h[Sample_rate], 44100);
  st32(&h[Byte_rate], 176000);  // never reaches a file: recomputed before every write
  st16(&h[Block_align], 4);
  st16(&h[Bits_per_sample], 16);
  st32(&h[Data_size], 0);
}

void complete(Bytes<44>& h) {
  put_ids(h);
  // The field is 16 bits wide; the byte rate is computed from the value it holds.
  const auto align = static_cast<std::uint16_t>((ld16(&h[Bits_per_sample]) / 8u) * ld16(&h[Channels]));
  st16(&h[Block_align], align);
  st32(&h[Byte_rate], std::uint32_t{align} * ld32(&h[Sample_rate]));
}

void set_data_size(Bytes<44>& h, std::uint32_t n) {
  st32(&h[Data_size], n);
  st32(&h[Riff_size], n + 36);
}

}  // namespace vem::wav
