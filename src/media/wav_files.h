#pragma once
// WAV and PCM files: a raw PCM file wrapped into a RIFF/WAVE file behind the 44-byte header
// record (Wav_header), the four parameter controls that set the record, and the header of an
// existing WAV file read back into the record and the controls. Write *.wav copies exactly the
// length the header gives (Edit1, at most the PCM file's size), so that the file agrees with it.

#include <cstdint>
#include <optional>
#include <string>

#include "model/env.h"

namespace vem {

class HandlerTable;

class WavFiles {
 public:
  explicit WavFiles(Env env);
  void register_handlers(HandlerTable& table);

  // Leaves: Pcm_loaded = 0, In_file (the WAV file, open), Open_name, Wav_header (the format fields
  // and the next chunk's header as the file has them), Chunk_hdr, Edit1, Edit2, the
  // ComboBox1/ComboBox2 selections, Label1.
  void Button1Click();  // Open *.wav
  // Leaves: Pcm_loaded = 0 at the start, then 1 with Pcm_size for a file that fits; In_file,
  // Pcm_name, the sizes in Wav_header and Edit1 (a file that is not empty), Label1.
  void Button5Click();  // Open *.pcm
  // Reads: Wav_header, Pcm_loaded, Pcm_size, Pcm_name. Leaves: Wav_header completed, Out_file
  // (open, holding the WAV file), Label1, Label2.
  void Button2Click();  // Write *.wav
  // Reads: ComboBox1's selection. Leaves: the channel count of Wav_header.
  void ComboBox1Change();
  // Reads: ComboBox2's selection. Leaves: the sample width of Wav_header.
  void ComboBox2Change();
  // Reads: Edit1 (Edit1Exit too). Leaves: Data_size and Riff_size of Wav_header.
  void Edit1Enter() { take_data_size(); }
  void Edit1Exit() { take_data_size(); }
  // Reads: Edit2 (Edit2Exit too). Leaves: Sample_rate of Wav_header.
  void Edit2Enter() { take_sample_rate(); }
  void Edit2Exit() { take_sample_rate(); }

  // Extra format bytes the last Open *.wav skipped past (more than 255 is the "Zbyt duzo danych
  // extra" case).
  std::uint32_t extra_format_bytes() const { return extra_format_bytes_; }

  // What the presses left, back to its start (Session::reset).
  void reset() { extra_format_bytes_ = 0; }

 private:
  bool open_in_file(const char* title, std::string& name);  // open dialog -> In_file
  void read_wav_header();
  void show_header();
  void take_data_size();    // Edit1 -> Data_size, Riff_size
  void take_sample_rate();  // Edit2 -> Sample_rate
  std::optional<std::uint32_t> edit_value(std::string_view edit);
  const char* copy_pcm(const std::string& path, std::uint32_t size, std::uint64_t& written);

  Env env_;
  std::uint32_t extra_format_bytes_ = 0;
};

// The value of an edit's decimal text: optional blanks around, an optional "+", digits, at most
// 2147483647 (the range of the 32-bit integer the fields were always converted through; negative
// lengths and rates mean nothing in a header).
std::optional<std::uint32_t> parse_decimal(const std::string& text);

}  // namespace vem
