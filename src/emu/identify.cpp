#include "emu/identify.h"

#include <algorithm>

#include "app/bytes.h"

namespace vem::emu {

namespace {

// Word offsets of the fields filled in.
constexpr std::size_t kGeneralWord = 0;
constexpr std::size_t kCylindersWord = 1;
constexpr std::size_t kHeadsWord = 3;
constexpr std::size_t kSptWord = 6;
constexpr std::size_t kSerialByte = 20, kSerialLen = 20;
constexpr std::size_t kFirmwareByte = 46, kFirmwareLen = 8;
constexpr std::size_t kModelByte = 54, kModelLen = 40;
constexpr std::size_t kCapabilitiesWord = 49;
constexpr std::size_t kLbaSectorsByte = 120;

constexpr std::uint32_t kGeneralCard = 0x848A;   // CompactFlash signature
constexpr std::uint32_t kGeneralDisk = 0x0040;   // fixed disk
constexpr std::uint32_t kLbaSupported = 1u << 9;
constexpr std::uint32_t kMaxCylinders = 16383;
constexpr std::uint32_t kLba28Max = 0x0FFFFFFF;

void put_text(std::uint8_t* dst, std::size_t len, const std::string& text) {
  std::fill_n(dst, len, static_cast<std::uint8_t>(' '));
  std::copy_n(text.begin(), std::min(len, text.size()), dst);
}

}  // namespace

std::array<std::uint8_t, 512> build_identify(const IdentifyInfo& info) {
  std::array<std::uint8_t, 512> id{};
  std::uint8_t* p = id.data();
  const std::uint32_t sectors = std::min(info.sectors, kLba28Max);
  const std::uint32_t per_cylinder = std::max<std::uint32_t>(1, std::uint32_t{info.heads} * info.sectors_per_track);
  st16(p + 2 * kGeneralWord, info.card ? kGeneralCard : kGeneralDisk);
  st16(p + 2 * kCylindersWord, std::min(kMaxCylinders, sectors / per_cylinder));
  st16(p + 2 * kHeadsWord, info.heads);
  st16(p + 2 * kSptWord, info.sectors_per_track);
  put_text(p + kSerialByte, kSerialLen, info.serial);
  put_text(p + kFirmwareByte, kFirmwareLen, "1.0");
  put_text(p + kModelByte, kModelLen, info.model);
  st16(p + 2 * kCapabilitiesWord, kLbaSupported);
  st32(p + kLbaSectorsByte, sectors);
  return id;
}

}  // namespace vem::emu
