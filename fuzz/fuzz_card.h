#pragma once
// What the fuzz targets share: the card their runs lie on (the input's bytes followed by zeros up
// to a fixed drive size, held in memory), the link fault an input chooses, and the driver that
// traces a run's commands and stops it at a write outside the card's partition.

#include <cstddef>
#include <cstdint>
#include <string>

#include "backends/emu_driver.h"

namespace vem::fuzz {

constexpr std::uint32_t kDriveSectors = 65536;  // 32 MiB: the card the image lies on

// What a run sent the recorder: its sector write requests, and a digest of every command packet
// in order (which requests, at which sectors), so that two runs of one input can be compared.
struct RunTrace {
  std::uint32_t writes = 0;
  std::uint64_t commands = 0;
  bool operator==(const RunTrace&) const = default;
};

// The card's image, in memory for the life of the process, and the input loaded into it.
int image_fd();
void load_image(const std::uint8_t* data, std::size_t size);
// The emulated recorder whose card is that image.
EmuConfig card_config();

// Bytes 436..438 of the first sector, which nothing that reads the table looks at, choose a link
// fault: its kind (byte 436 mod 5: none, not ready, a wrong reply, no reply, the link gone) and
// the sector request it strikes (bytes 437..438), so that the failure paths are fuzzed as well.
emu::Faults link_fault(const std::uint8_t* data, std::size_t size);

// A folder of its own under TMPDIR, made at each call and removed when the process ends normally.
std::string make_temp_dir(const char* prefix);

// Forwards to the emulator and stops the run (a finding) at a sector write outside the
// partition the table gives for the card, or into its reserved sectors (the boot sector among
// them): whatever the volume says, nothing a run does may write there.
class Guard : public Driver {
 public:
  explicit Guard(EmuConfig cfg) : emu_(std::move(cfg)) {}
  EmuDriver& emu() { return emu_; }
  // The bounds of the partition of the run's image, as its table and boot sector give them;
  // nothing traced yet.
  void bound_to(const std::uint8_t* data, std::size_t size);

  std::uint32_t open() override { return emu_.open(); }
  std::uint32_t get_status(QueueStatus& out) override { return emu_.get_status(out); }
  std::uint32_t read(std::uint8_t* dst, std::uint32_t count, std::uint32_t& got) override {
    return emu_.read(dst, count, got);
  }
  std::uint32_t write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) override;
  std::uint32_t close() override { return emu_.close(); }
  std::uint64_t await_status(std::uint32_t want, std::uint64_t max_queries, QueueStatus& out,
                             std::uint32_t& last_status) override {
    return emu_.await_status(want, max_queries, out, last_status);
  }
  vem::Reason last_error() const override { return emu_.last_error(); }

  RunTrace trace;

 private:
  EmuDriver emu_;
  std::uint32_t first_ = 0;
  std::uint64_t files_ = 1, end_ = 0;
};

}  // namespace vem::fuzz
