#pragma once
// WAV and PCM files: a raw PCM file wrapped into a RIFF/WAVE file behind the 44-byte header
// record (Wav_header), the four parameter controls that set the record, and the header of an
// existing WAV file read back into the record and the controls. Write *.wav copies exactly the
// length the header gives (Edit1, at most the PCM file's size), so that the file agrees with it.
// The buttons and fields are adapters in app/media_buttons.h; what the operations show is told to
// a WavProgress.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/typed_field.h"
#include "model/env.h"
#include "model/reason.h"

namespace vem {

// What the WAV and PCM files show: the steps (Label1 in the window), the bytes written (Label11),
// the header's fields (Edit1, Edit2, ComboBox1, ComboBox2), the copy of the samples starting
// (Label2, and the window runs its messages), and message boxes.
class WavProgress {
 public:
  virtual ~WavProgress() = default;
  virtual void step(std::string_view /*text*/) {}
  virtual void tally(std::string_view /*text*/) {}
  virtual void data_size(std::uint32_t /*bytes*/) {}
  virtual void header(std::uint32_t /*data_size*/, std::uint32_t /*rate*/, std::uint16_t /*channels*/,
                      std::uint16_t /*bits*/) {}
  virtual void copying() {}
  virtual void message(const Reason& /*why*/) {}
  static WavProgress& none();
};

// The titles of the dialogs of Open *.wav, Open *.pcm and Write *.wav.
inline constexpr const char* kOpenWavTitle = "Otwieranie zbioru *.wav";
inline constexpr const char* kOpenPcmTitle = "Otwieranie zbioru *.pcm";
inline constexpr const char* kSaveWavTitle = "Zapis zbioru *.wav";

class WavFiles {
 public:
  explicit WavFiles(Core core);
  void set_progress(WavProgress& progress) { progress_ = &progress; }

  // Open *.wav of the first of the files chosen.
  // Leaves: Pcm_loaded = 0, In_file (the WAV file, open), Open_name, Wav_header (the format fields
  // and the next chunk's header as the file has them), Chunk_hdr; the header told.
  void open_wav(const std::vector<std::string>& chosen);
  // Open *.pcm of the first of the files chosen.
  // Leaves: Pcm_loaded = 0 at the start, then 1 with Pcm_size for a file that fits; In_file,
  // Pcm_name, the sizes in Wav_header (a file that is not empty, its size told).
  void open_pcm(const std::vector<std::string>& chosen);
  // Write *.wav into the file `target` gives, asked once the length is known to fit.
  // Reads: Wav_header, Pcm_loaded, Pcm_size, Pcm_name. Leaves: Wav_header completed, Out_file
  // (open, holding the WAV file).
  void write_wav(const std::function<std::optional<std::string>()>& target);
  // The channel count and the sample width of an item of ComboBox1 and ComboBox2.
  void set_channels(const std::string& item);
  void set_sample_width(const std::string& item);
  // Edit1 and Edit2 as typed: Data_size and Riff_size, and Sample_rate, of Wav_header.
  void take_data_size(const TypedField& typed);
  void take_sample_rate(const TypedField& typed);

  // Extra format bytes the last Open *.wav skipped past (more than 255 is the "Zbyt duzo danych
  // extra" case).
  std::uint32_t extra_format_bytes() const { return extra_format_bytes_; }

  // What the presses left, back to its start (Session::reset).
  void reset() { extra_format_bytes_ = 0; }

 private:
  bool open_in_file(const std::vector<std::string>& chosen, std::string& name);  // -> In_file
  void read_wav_header();
  void show_header();
  std::optional<std::uint32_t> typed_value(const TypedField& typed);
  const char* copy_pcm(const std::string& path, std::uint32_t size, std::uint64_t& written);

  Core core_;
  WavProgress* progress_ = &WavProgress::none();
  std::uint32_t extra_format_bytes_ = 0;
};

// The value of an edit's decimal text: optional blanks around, an optional "+", digits, at most
// 2147483647 (the range of the 32-bit integer the fields were always converted through; negative
// lengths and rates mean nothing in a header).
std::optional<std::uint32_t> parse_decimal(const std::string& text);

}  // namespace vem
