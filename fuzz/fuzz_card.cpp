/*
 * Keeps one card image in memory for the whole process, refills it from each input and hands its
 * path to the emulated recorder. Guard takes its write bounds from the same input bytes, so
 * bound_to must run before a run's first write; it also clears the trace. From then on each packet
 * passes through Guard::write, which digests and checks it before the emulator sees it.
 */
#include "fuzz_card.h"

#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "base/bytes.h"
#include "records/first_sectors.h"

namespace vem::fuzz {
namespace {

namespace fs = std::filesystem;

// FNV-1a over the 8 bytes of a command packet, onto what came before.
std::uint64_t digest(std::uint64_t h, const std::uint8_t* packet) {
  // Zero stands for no packet yet, so a fresh RunTrace needs no seed of its own.
  if (h == 0) h = 14695981039346656037ull;
  for (int i = 0; i < 8; ++i) h = (h ^ packet[i]) * 1099511628211ull;
  return h;
}

}  // namespace

int image_fd() {
  static const int fd = [] {
    const int f = ::memfd_create("vem-fuzz-card", MFD_CLOEXEC);
    if (f < 0) std::abort();
    return f;
  }();
  return fd;
}

void load_image(const std::uint8_t* data, std::size_t size) {
  const int fd = image_fd();
  const std::size_t bytes = std::size_t{kDriveSectors} * 512;
  if (size > bytes) size = bytes;
  // Shrinking to nothing first drops the last run's sectors: the rest reads as zeros.
  if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, static_cast<off_t>(bytes)) != 0) std::abort();
  if (size && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
}

EmuConfig card_config() {
  EmuConfig cfg;
  // The path reopens the descriptor's own file, so later load_image calls change the same card.
  cfg.recorder.card.image = "/proc/self/fd/" + std::to_string(image_fd());
  cfg.recorder.card.sectors = kDriveSectors;
  cfg.recorder.card.model = "VEM CARD";
  cfg.recorder.card.serial = "FUZZ-0001";
  return cfg;
}

emu::Faults link_fault(const std::uint8_t* data, std::size_t size) {
  emu::Faults f;
  // Byte 438 is the last one read, hence at least 439 bytes.
  if (size < 439) return f;
  const std::uint32_t at = data[437] | (std::uint32_t{data[438]} << 8);
  switch (data[436] % 5) {
    case 1:
      f.not_ready_at = at;
      break;
    case 2:
      f.wrong_reply_at = at;
      break;
    case 3:
      f.missing_reply_at = at;
      break;
    case 4:
      f.disconnect_at = at;
      break;
    default:
      break;
  }
  return f;
}

std::string make_temp_dir(const char* prefix) {
  std::string t = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!::mkdtemp(t.data())) std::abort();
  // Constructed before the atexit call, so it is destroyed only after the handler has walked it.
  static std::vector<std::string> made;
  static std::once_flag cleanup;
  std::call_once(cleanup, [] {
    std::atexit([] {
      std::error_code ec;
      for (const std::string& dir : made) fs::remove_all(dir, ec);
    });
  });
  made.push_back(t);
  return t;
}

void Guard::bound_to(const std::uint8_t* data, std::size_t size) {
  std::uint32_t first = 0, count = 0, reserved = 0;
  if (size >= 512) {
    first = ld32(data + part_entry_at(0) + part_entry::lba);
    count = ld32(data + part_entry_at(0) + part_entry::sectors);
    const std::uint64_t at = std::uint64_t{first} * 512 + boot_sec::reserved_secs;
    if (at + 2 <= size) reserved = ld16(data + at);
  }
  first_ = first;
  // At least the boot sector stays barred, even when the reserved count reads 0. With first 32,
  // reserved 1 and count 1000, writes may touch sectors 33..1031. An input under 512 bytes leaves
  // 1 and 0, so any write request aborts.
  files_ = std::uint64_t{first} + std::max<std::uint32_t>(reserved, 1);
  end_ = std::uint64_t{first} + count;
  trace = {};
}

std::uint32_t Guard::write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) {
  if (count == 8) trace.commands = digest(trace.commands, src);
  if (count == 8 && src[0] == '1' && src[1] == 'w' && src[7] == 'Y') {
    ++trace.writes;
    // A 28-bit sector number, low byte first; src[2] is the sector count.
    const std::uint32_t lba = src[3] | (src[4] << 8) | (src[5] << 16) | ((src[6] & 0x0Fu) << 24);
    if (lba < files_ || std::uint64_t{lba} + src[2] > end_) {
      std::fprintf(stderr, "write of %u sectors at %u outside the partition %u..%llu behind its reserved sectors\n",
                   src[2], lba, first_, static_cast<unsigned long long>(end_ - 1));
      std::abort();
    }
  }
  return emu_.write(src, count, put);
}

}  // namespace vem::fuzz
