#pragma once
// Raw data files: the buffer image (Ram_buf) to and from a PC file, a sector range appended to a
// PC file, and a PC file written onto consecutive sectors after a warning. Each operation leaves
// its outcome: bytes (buffer files) or sectors (Read SEC, Write SEC) asked and done, and why it
// stopped; a sector tool that stops part way also tallies how far it got. Its buttons are adapters
// in app/media_buttons.h; the steps are told to the sector transfers' progress, the rest to a
// RawProgress.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/env.h"
#include "media/typed_field.h"
#include "model/reason.h"

namespace vem {

class BufferTransfers;
class SectorProgress;
class SectorTransfers;

// What the sector tools show beside the transfers' steps: the range they work on (the window
// writes it back into Edit3 and Edit4), a piece of Write SEC's file going out, and how much of a
// file is done.
class RawProgress {
 public:
  virtual ~RawProgress() = default;
  virtual void first_sector(std::uint32_t /*lba*/) {}
  virtual void last_sector(std::uint32_t /*lba*/) {}
  virtual void piece() {}
  virtual void file_done(const std::string& /*path*/, std::uint64_t /*done*/, std::uint64_t /*size*/) {}
  static RawProgress& none();
};


// The question Write SEC asks before it writes (Yes, No, Cancel), and its title.
constexpr const char* kSectorWriteQuestion =
    "Zapis bezposredni sektorow zniszczy \nstrukture logiczna dysku, KONTYNUAOAC ?";
constexpr const char* kSectorWriteTitle = "ZAPIS SEKTOROW";

class RawFiles {
 public:
  RawFiles(Core core, BufferTransfers& buffers, SectorTransfers& sectors);
  void set_progress(RawProgress& progress) { progress_ = &progress; }

  // WR BUF -> *.*: Ram_buf into the file at path (none: the dialog was cancelled).
  // Reads: Ram_buf (131072 bytes). Leaves: Out_file (open, holding the image).
  void save_buffer(const std::optional<std::string>& path);
  // RD *.* -> BUF: the first of the files chosen into Ram_buf.
  // Leaves: In_file (open), Open_name, Ram_buf (the file's first 131072 bytes at most).
  void load_buffer(const std::vector<std::string>& chosen);
  // Read SEC of first..last, appended to the file `target` gives once the first sectors came
  // (none: nothing was chosen). Reads: Act_drive. Leaves: First_sec/Last_sec, Ram_buf (the last
  // chunk), Out_file closed behind the sectors appended; Link_error after a failed
  // request or read (a not-ready reply leaves Sec_error alone here).
  void read_sectors(const TypedField& first, const TypedField& last,
                    const std::function<std::optional<std::string>()>& target);
  // Write SEC of the first of the files chosen onto the sectors from `first` on, once its
  // question was answered (unless confirmed, it fails before it opens anything).
  // Reads: Act_drive, Drive_secs. Leaves: First_sec/Last_sec of the last piece, Sec_buf,
  // Open_name, In_file (closed, unless a not-ready reply stopped the write); Sec_error (with
  // Error_1's message), Link_error and Fs_error as Write_n_sec leaves them.
  void write_sectors(bool confirmed, const std::vector<std::string>& chosen, const TypedField& first);

 private:
  std::optional<std::uint32_t> typed_lba(const TypedField& typed);  // its hexadecimal LBA, or said why not
  bool open_in_file(const std::vector<std::string>& chosen, Reason& why);  // -> In_file; why it failed
  // Read SEC's chunks appended to the chosen file; returns the sectors the file received.
  std::uint32_t read_sectors_to_file(std::uint32_t first, std::uint32_t last,
                                     const std::function<std::optional<std::string>()>& choose);
  bool sectors_fit(std::uint32_t first, std::uint64_t sectors);
  Reason link_failure() const;

  SectorProgress& shown() const;

  Core core_;
  BufferTransfers& buffers_;
  SectorTransfers& sectors_;
  RawProgress* progress_ = &RawProgress::none();
};

// An LBA as "0x" + text converts: hexadecimal digits, at most 32 bits.
std::optional<std::uint32_t> parse_hex_lba(const std::string& text);
// The normalized form of Edit3/Edit4: LBA >> 16 as at least two digits, then four digits.
std::string lba_text(std::uint32_t lba);

}  // namespace vem
