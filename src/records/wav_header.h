#pragma once
// The 44-byte RIFF/WAVE header record: field offsets in one place.

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"

namespace vem::wav {

constexpr std::size_t Riff_id = 0, Riff_size = 4, Wave_id = 8, Fmt_id = 12, Fmt_size = 16, Format_tag = 20,
                      Channels = 22, Sample_rate = 24, Byte_rate = 28, Block_align = 32, Bits_per_sample = 34,
                      Data_id = 36, Data_size = 40;
constexpr std::size_t kHeaderBytes = 44;
constexpr std::size_t kFormatBytes = Data_id;  // Riff_id .. Bits_per_sample, read from a WAV file
constexpr std::uint32_t kPlainFmtSize = 16;    // the format chunk of plain PCM
constexpr std::uint32_t kMaxFmtExtra = 255;    // more extra format bytes than this is worth a word
// The RIFF size is the data size + 36 in 32 bits, so no larger data fits the header.
constexpr std::uint32_t kMaxDataSize = 0xFFFFFFFFu - (kHeaderBytes - 8);

// The start template: RIFF size 36, PCM, 2 channels, 44100 Hz, block align 4, 16 bits, no data.
void fill_template(Bytes<44>& h);

// Makes the record a canonical 44-byte header before it is written: the four identifiers, format
// size 16, Block_align = (Bits_per_sample / 8) * Channels, Byte_rate = Block_align * Sample_rate.
// The other fields stay as held.
void complete(Bytes<44>& h);

// Data_size = n, Riff_size = n + 36.
void set_data_size(Bytes<44>& h, std::uint32_t n);

}  // namespace vem::wav
