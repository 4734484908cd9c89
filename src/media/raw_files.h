#pragma once
// Raw data files: the buffer image (Ram_buf) to and from a PC file, a sector range appended to a
// PC file, and a PC file written onto consecutive sectors after a warning.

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
  bool open_in_file();                                      // open dialog -> In_file
  void read_sectors_to_file(std::uint32_t first, std::uint32_t last);

  Env env_;
  BufferTransfers& buffers_;
  SectorTransfers& sectors_;
};

// An LBA as "0x" + text converts: hexadecimal digits, at most 32 bits.
std::optional<std::uint32_t> parse_hex_lba(const std::string& text);
// The normalized form of Edit3/Edit4: LBA >> 16 as at least two digits, then four digits.
std::string lba_text(std::uint32_t lba);

}  // namespace vem
