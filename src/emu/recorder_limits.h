#pragma once
// Sizes of the recorder's memory as the link sees it.

#include <cstddef>
#include <cstdint>

namespace vem::emu {

constexpr std::size_t kSectorBytes = 512;
constexpr std::uint8_t kMaxBlocks = 96;                       // blocks or sectors per exchange
constexpr std::size_t kBufBytes = kMaxBlocks * kSectorBytes;  // the transfer buffer: 49152
constexpr std::size_t kRamBytes = 131072;                     // the whole RAM; the buffer is its start

}  // namespace vem::emu
