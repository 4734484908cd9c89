/*
 * Fills the 512 bytes of a new volume's boot sector in two steps and works out the sizes that go
 * into it. Zrob_Bootsector writes the fixed bytes and leaves offsets 11 to 42 alone; set_new_bpb
 * then puts the BPB values into that gap. Cluster size and FAT size follow from the sector count
 * alone, so clusters_for and fat16_fit work with the same figures the BPB gets, without shared
 * state.
 */
#include "disk/boot_sector.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "records/first_sectors.h"

namespace vem {
namespace {

constexpr std::uint8_t kJump[] = {0xEB, 0x3C, 0x90};
constexpr std::uint8_t kOemName[] = {'m', 'k', 'd', 'o', 's', 'f', 's', 0};
constexpr std::uint8_t kFsType[] = {'F', 'A', 'T', '1', '6', ' ', ' ', ' '};
// Prints the text at offset 91 through the BIOS video service, waits for a key, boots again.
constexpr std::uint8_t kBootCode[] = {0x0E, 0x1F, 0xBE, 0x5B, 0x7C, 0xAC, 0x22, 0xC0, 0x74, 0x0B,
                                      0x56, 0xB4, 0x0E, 0xBB, 0x07, 0x00, 0xCD, 0x10, 0x5E, 0xEB,
                                      0xF0, 0x32, 0xE4, 0xCD, 0x16, 0xCD, 0x19, 0xEB, 0xFE};
constexpr char kMessage[] =
    "This is not a bootable disk. is not a bootable disk. is not a bootable disk. is not a bootable dis\r\n";
// The code's 29 bytes put the message at 62 + 29 = 91, the offset the code prints from; code of
// another length would move the message away from it.
constexpr std::size_t kMessageAt = boot_sec::boot_code + sizeof kBootCode;  // 91
static_assert(sizeof kMessage - 1 == 100);

constexpr std::uint32_t kReserved = 1;
constexpr std::uint32_t kRootSecs = kNewRootEntries * 32 / kSector;

}  // namespace

void Zrob_Bootsector(Bytes<512>& b) {
  std::memcpy(b.data() + boot_sec::jump, kJump, sizeof kJump);
  std::memcpy(b.data() + boot_sec::oem_name, kOemName, sizeof kOemName);
  std::memset(b.data() + boot_sec::volume_label, ' ', boot_sec::volume_label_len);
  std::memcpy(b.data() + boot_sec::fs_type, kFsType, sizeof kFsType);
  // Zeroed before the code and message go in: the message is copied without its closing zero, so
  // the zero behind it comes from this fill.
  std::memset(b.data() + boot_sec::boot_code, 0, boot_sec::boot_code_len);
  std::memcpy(b.data() + boot_sec::boot_code, kBootCode, sizeof kBootCode);
  std::memcpy(b.data() + kMessageAt, kMessage, sizeof kMessage - 1);
  b[boot_sec::signature] = 0x55;
  b[boot_sec::signature + 1] = 0xAA;
}

// Stops at 128, the largest power of two a byte holds. 100,000 sectors are more than 65,791 but
// not more than 131,327, so they get 2.
std::uint8_t sec_per_clus_for(std::uint32_t count) {
  std::uint32_t spc = 1;
  while (spc < 128 && count > spc * 0x10000u + 0xFF) spc *= 2;
  return static_cast<std::uint8_t>(spc);
}

// For 100,000 sectors, 99,805 is halved nine times to 194, which gives 195. A value that stops at
// exactly 256 would give 257, hence the cap.
std::uint16_t fat_secs_for(std::uint32_t count) {
  std::uint32_t x = count > 195 ? count - 195 : 0;
  for (int i = 0; i < 28 && x > 256; ++i) x /= 2;
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(x + 1, 256));
}

// A remainder smaller than a cluster is dropped, and a size that does not exceed the overhead
// gives 0. For 100,000 sectors the overhead is 1 + 2 * 195 + 64 = 455, and 99,545 / 2 gives 49,772
// clusters.
std::uint32_t clusters_for(std::uint32_t count) {
  const std::uint64_t overhead = kReserved + 2u * fat_secs_for(count) + kRootSecs;
  return count > overhead ? static_cast<std::uint32_t>((count - overhead) / sec_per_clus_for(count)) : 0;
}

std::uint32_t fat16_fit(std::uint32_t count) {
  if (clusters_for(count) <= kMaxFat16Clusters) return count;
  // Only the bands of 32 sectors per cluster and more reach the limit, always with 256-sector
  // FATs; the largest fitting size keeps its band.
  const std::uint32_t spc = sec_per_clus_for(count);
  // The overhead, the most clusters allowed and one sector less than another cluster. 2,097,407
  // sectors at 32 per cluster would hold 65,525 clusters; 577 + 2,096,768 + 31 lowers them to
  // 2,097,376, which holds 65,524. The loop below covers a start value that still gives too many.
  std::uint32_t fit = kReserved + 2u * fat_secs_for(count) + kRootSecs + kMaxFat16Clusters * spc + (spc - 1);
  while (clusters_for(fit) > kMaxFat16Clusters) --fit;
  return fit;
}

void set_new_bpb(Bytes<512>& b, const NewVolume& v) {
  std::uint8_t* p = b.data();
  st16(p + boot_sec::bytes_per_sec, kSector);
  p[boot_sec::sec_per_clus] = sec_per_clus_for(v.count);
  st16(p + boot_sec::reserved_secs, kReserved);
  p[boot_sec::num_fats] = 2;
  st16(p + boot_sec::root_entries, kNewRootEntries);
  // Zero here sends readers to the 32-bit count, which is used for small volumes too.
  st16(p + boot_sec::total_secs16, 0);
  p[boot_sec::media] = v.media;
  st16(p + boot_sec::fat_secs, fat_secs_for(v.count));
  st16(p + boot_sec::secs_per_track, v.sectors_per_track);
  st16(p + boot_sec::heads, v.heads);
  st32(p + boot_sec::hidden_secs, 0);
  st32(p + boot_sec::total_secs32, v.count);
  // What the boot sector read last left here is no part of a new volume.
  p[boot_sec::drive_number] = kNewDriveNumber;
  p[boot_sec::reserved1] = 0;
  p[boot_sec::boot_sig] = 0x29;
  st32(p + boot_sec::volume_id, v.serial);
}

}  // namespace vem
