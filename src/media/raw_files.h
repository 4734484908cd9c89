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

// The question Write SEC asks before it writes (Yes, No, Cancel), and its title.
constexpr const char* kSectorWriteQuestion =
    "Zapis bezposredni sektorow zniszczy \nstrukture logiczna dysku, KONTYNUAOAC ?";
constexpr const char* kSectorWriteTitle = "ZAPIS SEKTOROW";

class RawFiles {
 public:
  RawFiles(Env env, BufferTransfers& buffers, SectorTransfers& sectors);
  void register_handlers(HandlerTable& table);

  // Reads: Ram_buf (131072 bytes), SaveDialog1. Leaves: Out_file (open, holding the image),
  // Label1.
  void Button8Click();   // WR BUF -> *.*
  // Reads: OpenDialog1. Leaves: In_file (open), Open_name, Ram_buf (the file's first 131072 bytes
  // at most), Label1.
  void Button9Click();   // RD *.* -> BUF
  // Reads: Edit3, Edit4, Act_drive, SaveDialog1. Leaves: First_sec/Last_sec, Edit3/Edit4
  // normalized, Ram_buf (the last chunk), Out_file closed behind the sectors appended,
  // Label1, Label5, Label11, ProgressBar1; Link_error after a failed request or read (a not-ready
  // reply leaves Sec_error alone here).
  void Button19Click();  // Read SEC
  // Reads: Edit3, OpenDialog1, Act_drive, Drive_secs. Leaves: Edit3/Edit4, First_sec/Last_sec of
  // the last piece, Sec_buf, Open_name, In_file (closed, unless a not-ready reply stopped the
  // write), Label1, Label5, ProgressBar1; Sec_error (with Error_1's message), Link_error and
  // Fs_error as Write_n_sec leaves them.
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
