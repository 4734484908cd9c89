#include "media/wav_files.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <vector>

#include "base/cp1250.h"
#include "base/pc_file.h"
#include "model/outcome.h"
#include "model/state.h"
#include "records/wav_header.h"

namespace vem {
namespace {
// The sample copy moves this much per read and write: large enough that the stdio layer and the
// header's 44-byte offset cost nothing beside a plain block copy.
constexpr std::size_t kCopyBlock = 1 << 20;
constexpr std::int64_t kMaxEditValue = 2147483647;
constexpr const char* kReadFailed = "Bledy odczytu *.pcm";
constexpr const char* kWriteFailed = "Bledy zapisu *.wav";

// Reads up to n bytes over dst; on a short read only the bytes that came are replaced.
std::size_t read_over(PcFile& f, std::uint8_t* dst, std::size_t n) {
  std::array<std::uint8_t, 64> tmp{};
  const std::size_t got = f.read(tmp.data(), std::min(n, tmp.size()));
  std::memcpy(dst, tmp.data(), got);
  return got;
}

// Channel count of a ComboBox1 item: "3" and "4" stand for 4 and 6 channels, every other item
// for its own count.
std::uint16_t channels_of_item(const std::string& item) {
  const int n = item.size() == 1 && item[0] >= '1' && item[0] <= '8' ? item[0] - '0' : 2;
  return static_cast<std::uint16_t>(n == 3 ? 4 : n == 4 ? 6 : n);
}
}  // namespace

std::optional<std::uint32_t> parse_decimal(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  if (b < e && text[b] == '+') ++b;
  if (b == e) return std::nullopt;
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data() + b, text.data() + e, v);
  if (ec != std::errc() || end != text.data() + e || v < 0 || v > kMaxEditValue) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

WavProgress& WavProgress::none() {
  static WavProgress nobody;
  return nobody;
}

WavFiles::WavFiles(Core core) : core_(core) {}

bool WavFiles::open_in_file(const std::vector<std::string>& paths, std::string& name) {
  State& st = core_.st;
  st.media.Pcm_loaded = 0;
  st.pc.In_file.close();
  if (!paths.empty() && st.pc.In_file.open(paths.front(), "rb")) {
    name = paths.front();
    progress_->step(from_utf8(paths.front()));
  }
  if (!st.pc.In_file.is_open()) {
    progress_->step("Bledy  ");
    core_.outcome.fail(paths.empty() ? Reason(Why::no_file_chosen)
                                    : Reason(Why::cannot_open_pc, {pc(paths.front()), pc(errno_text(st.pc.In_file.error()))}));
  }
  return st.pc.In_file.is_open();
}

void WavFiles::open_wav(const std::vector<std::string>& chosen) {
  if (!open_in_file(chosen, core_.st.pc.Open_name)) return;
  read_wav_header();
  show_header();
}

void WavFiles::read_wav_header() {
  State& st = core_.st;
  auto& h = st.Wav_header;
  PcFile& in = st.pc.In_file;
  if (in.size() >= wav::kHeaderBytes) read_over(in, h.data(), wav::kFormatBytes);
  const std::uint32_t fmt_size = ld32(&h[wav::Fmt_size]);
  extra_format_bytes_ = 0;
  if (fmt_size > wav::kPlainFmtSize) {
    const std::uint32_t extra = extra_format_bytes_ = fmt_size - wav::kPlainFmtSize;
    if (extra > wav::kMaxFmtExtra) progress_->step("Zbyt duzo danych extra");
    in.skip(extra);
  }
  // The chunk after the format chunk is taken as the data chunk, whatever its identifier.
  read_over(in, st.media.Chunk_hdr.data(), st.media.Chunk_hdr.size());
  std::memcpy(&h[wav::Data_id], st.media.Chunk_hdr.data(), st.media.Chunk_hdr.size());
}

void WavFiles::show_header() {
  const auto& h = core_.st.Wav_header;
  progress_->header(ld32(&h[wav::Data_size]), ld32(&h[wav::Sample_rate]), ld16(&h[wav::Channels]),
                    ld16(&h[wav::Bits_per_sample]));
}

void WavFiles::open_pcm(const std::vector<std::string>& chosen) {
  State& st = core_.st;
  if (!open_in_file(chosen, st.pc.Pcm_name)) return;
  const std::uint64_t size = st.pc.In_file.size();
  if (size > wav::kMaxDataSize) {
    // Its length would not fit the header's 32-bit sizes: the WAV file would lie about its data.
    st.pc.In_file.close();
    progress_->step("Bledy  ");
    const Reason why(Why::pcm_too_large, {number(size), number(wav::kMaxDataSize)});
    progress_->message(why);
    core_.outcome.fail(why);
    return;
  }
  st.media.Pcm_loaded = 1;
  st.media.Pcm_size = static_cast<std::uint32_t>(size);
  if (st.media.Pcm_size == 0) return;
  wav::set_data_size(st.Wav_header, st.media.Pcm_size);
  progress_->data_size(st.media.Pcm_size);
}

void WavFiles::write_wav(const std::function<std::optional<std::string>()>& target) {
  State& st = core_.st;
  WavProgress& shown = *progress_;
  Outcome& outcome = core_.outcome;
  st.pc.Out_file.close();
  // The header must describe the samples that follow it: the length in the header is copied
  // exactly, and a length the PCM file cannot give is refused before any file is touched.
  const std::uint32_t length = ld32(&st.Wav_header[wav::Data_size]);
  if (st.media.Pcm_loaded && length > st.media.Pcm_size) {
    shown.step("Bledy  ");
    const Reason why(Why::length_beyond_pcm, {number(length), number(st.media.Pcm_size)});
    shown.message(why);
    outcome.fail(why);
    return;
  }
  const auto path = target ? target() : std::nullopt;
  if (path) st.pc.Out_file.open(*path, "wb");
  if (!st.pc.Out_file.is_open()) {
    shown.step("Bledy  ");
    outcome.fail(path ? Reason(Why::cannot_create_pc, {pc(*path), pc(errno_text(st.pc.Out_file.error()))})
                      : Reason(Why::no_file_chosen));
    return;
  }
  shown.step("Write OK");
  wav::complete(st.Wav_header);
  const std::uint32_t samples = st.media.Pcm_loaded ? length : 0;
  outcome.asked = wav::kHeaderBytes + std::uint64_t{samples};
  const char* failure = nullptr;
  std::uint64_t written = st.pc.Out_file.write(st.Wav_header.data(), wav::kHeaderBytes);
  if (written != wav::kHeaderBytes) failure = kWriteFailed;
  if (!failure && st.media.Pcm_loaded) {
    // Taken before messages are let through, so the samples are those the header describes.
    const std::string pcm = st.pc.Pcm_name;
    shown.copying();
    failure = copy_pcm(pcm, samples, written);
  }
  // The handle stays open for later operations; the bytes must reach the disk now all the same.
  if (!st.pc.Out_file.flush() && !failure) failure = kWriteFailed;
  shown.tally(std::to_string(written) + " B zapisano");
  outcome.done = written;
  if (failure == kReadFailed) outcome.fail(Reason(Why::pcm_unreadable, {pc(st.pc.Pcm_name)}));
  if (failure == kWriteFailed)
    outcome.fail(Reason(Why::cannot_write_pc, {pc(*path), pc(errno_text(st.pc.Out_file.error()))}));
  if (failure) shown.step(failure);
}

// Copies the first size bytes of the PCM file to Out_file, counting them into written; returns
// the failure text, if any. The file is opened again by its name: In_file may have been taken
// over by another operation since Open *.pcm.
const char* WavFiles::copy_pcm(const std::string& path, std::uint32_t size, std::uint64_t& written) {
  PcFile pcm;
  if (!pcm.open(path, "rb")) return kReadFailed;
  std::vector<std::uint8_t> block(kCopyBlock);
  for (std::uint32_t left = size; left > 0;) {
    const std::size_t want = std::min<std::size_t>(left, block.size());
    const std::size_t got = pcm.read(block.data(), want);
    const std::size_t put = core_.st.pc.Out_file.write(block.data(), got);
    written += put;
    if (put != got) return kWriteFailed;
    if (got != want) return kReadFailed;  // the file is shorter than when it was opened
    left -= static_cast<std::uint32_t>(got);
  }
  return nullptr;
}

void WavFiles::set_channels(const std::string& item) {
  st16(&core_.st.Wav_header[wav::Channels], channels_of_item(item));
}

void WavFiles::set_sample_width(const std::string& item) {
  st16(&core_.st.Wav_header[wav::Bits_per_sample], item == "16" ? 16 : 8);
}

std::optional<std::uint32_t> WavFiles::typed_value(const TypedField& typed) {
  auto v = parse_decimal(typed.text);
  if (!v) {
    const Reason why(Why::not_decimal, {w(typed.field), w(typed.text), number(kMaxEditValue)});
    progress_->message(why);
    core_.outcome.fail(why);
  }
  return v;
}

void WavFiles::take_data_size(const TypedField& typed) {
  if (auto v = typed_value(typed)) wav::set_data_size(core_.st.Wav_header, *v);
}

void WavFiles::take_sample_rate(const TypedField& typed) {
  if (auto v = typed_value(typed)) st32(&core_.st.Wav_header[wav::Sample_rate], *v);
}

}  // namespace vem
