#include "support/request_log.h"

#include "records/packets.h"

namespace vem::test {

std::uint32_t LoggingDriver::write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) {
  // A sector request is one 8-byte packet: '1', 'r' or 'w', count, LBA bits 0..23, device byte
  // with LBA bits 24..27, 'Y'.
  if (count == std::tuple_size_v<Packet> && src[0] == '1' && (src[1] == 'r' || src[1] == 'w') && src[7] == 'Y') {
    const std::uint32_t lba =
        src[3] | std::uint32_t{src[4]} << 8 | std::uint32_t{src[5]} << 16 | std::uint32_t{src[6] & 0x0Fu} << 24;
    requests.push_back({static_cast<char>(src[1]), lba, src[2]});
  }
  const std::uint32_t status = inner_->write(src, count, put);
  bytes_sent += put;
  return status;
}

}  // namespace vem::test
