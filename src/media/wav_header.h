#pragma once
// The 44-byte RIFF/WAVE header record: field offsets in one place.

#include <cstdint>

#include "app/bytes.h"
#include "app/state.h"

namespace vem::wav {

constexpr std::size_t Riff_id = 0, Riff_size = 4, Wave_id = 8, Fmt_id = 12, Fmt_size = 16, Format_tag = 20,
                      Channels = 22, Sample_rate = 24, Byte_rate = 28, Block_align = 32, Bits_per_sample = 34,
                      Data_id = 36, Data_size = 40;
constexpr std::size_t kHeaderBytes = 44;

// The start template: RIFF size 36, PCM, 2 channels, 44100 Hz, block align 4, 16 bits, no data.
void fill_template(Bytes<44>& h);

}  // namespace vem::wav
