#pragma once
// Raw data files: the buffer image (Ram_buf) to and from a PC file, a sector range appended to a
// PC file, and a PC file written onto consecutive sectors after a warning. Each button leaves its
// outcome: bytes (buffer files) or sectors (Read SEC, Write SEC) asked and done, and why it
// stopped; a sector tool that stops part way also says in Label11 how far it got.

#include <cstdint>
#include <optional>
#include <string>

#include "model/env.h"

namespace vem {

class BufferTransfers;
class HandlerTable;
class SectorTransfers;

class RawFiles {
 public:
  RawFiles(Env env, BufferTransfers& buffers, SectorTransfers& sectors);
  void register_handlers(HandlerTable& table);

  void Button8Click();   // WR BUF -> *.*
  void Button9Click();   // RD *.* -> BUF
  void Button19Click();  // Read SEC
  void Button22Click();  // Write SEC

 private:
  std::optional<std::uint32_t> edit_lba(std::string_view edit);  // the edit's hexadecimal LBA
  bool open_in_file(std::string& why);  // open dialog -> In_file; why it failed
  // Read SEC's chunks appended to the chosen file; returns the sectors the file received.
  std::uint32_t read_sectors_to_file(std::uint32_t first, std::uint32_t last);
  bool sectors_fit(std::uint32_t first, std::uint64_t sectors);
  std::string link_failure() const;

  Env env_;
  BufferTransfers& buffers_;
  SectorTransfers& sectors_;
};

// An LBA as "0x" + text converts: hexadecimal digits, at most 32 bits.
std::optional<std::uint32_t> parse_hex_lba(const std::string& text);
// The normalized form of Edit3/Edit4: LBA >> 16 as at least two digits, then four digits.
std::string lba_text(std::uint32_t lba);

}  // namespace vem
