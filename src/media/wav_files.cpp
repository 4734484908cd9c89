#include "media/wav_files.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <vector>

#include "base/cp1250.h"
#include "base/pc_file.h"
#include "model/form_model.h"
#include "model/handlers.h"
#include "model/outcome.h"
#include "model/state.h"
#include "model/ui.h"
#include "records/wav_header.h"
#include "model/controls.h"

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

void select_item(FormModel& form, std::string_view combo, const std::string& text) {
  const auto items = form.items(combo);
  const auto it = std::find(items.begin(), items.end(), text);
  if (it != items.end()) form.set_item_index(combo, static_cast<int>(it - items.begin()));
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

WavFiles::WavFiles(Env env) : env_(env) {}

void WavFiles::register_handlers(HandlerTable& table) {
  table.add(ctl::Button1Click, [this] { Button1Click(); });
  table.add(ctl::Button2Click, [this] { Button2Click(); });
  table.add(ctl::Button5Click, [this] { Button5Click(); });
  table.add(ctl::ComboBox1Change, [this] { ComboBox1Change(); });
  table.add(ctl::ComboBox2Change, [this] { ComboBox2Change(); });
  table.add(ctl::Edit1Enter, [this] { Edit1Enter(); });
  table.add(ctl::Edit1Exit, [this] { Edit1Exit(); });
  table.add(ctl::Edit2Enter, [this] { Edit2Enter(); });
  table.add(ctl::Edit2Exit, [this] { Edit2Exit(); });
}

bool WavFiles::open_in_file(const char* title, std::string& name) {
  State& st = env_.st;
  st.media.Pcm_loaded = 0;
  st.pc.In_file.close();
  env_.form.set_text(ctl::OpenDialog1, title);
  const auto paths = env_.ui.open_files({title, true});
  if (!paths.empty() && st.pc.In_file.open(paths.front(), "rb")) {
    name = paths.front();
    env_.form.set_text(ctl::Label1, from_utf8(paths.front()));
  }
  if (!st.pc.In_file.is_open()) {
    env_.form.set_text(ctl::Label1, "Bledy  ");
    env_.outcome.fail(paths.empty() ? "no file chosen"
                                    : "cannot open " + paths.front() + ": " + errno_text(st.pc.In_file.error()));
  }
  return st.pc.In_file.is_open();
}

void WavFiles::Button1Click() {
  if (!open_in_file("Otwieranie zbioru *.wav", env_.st.pc.Open_name)) return;
  read_wav_header();
  show_header();
}

void WavFiles::read_wav_header() {
  State& st = env_.st;
  auto& h = st.Wav_header;
  PcFile& in = st.pc.In_file;
  if (in.size() >= wav::kHeaderBytes) read_over(in, h.data(), wav::kFormatBytes);
  const std::uint32_t fmt_size = ld32(&h[wav::Fmt_size]);
  extra_format_bytes_ = 0;
  if (fmt_size > wav::kPlainFmtSize) {
    const std::uint32_t extra = extra_format_bytes_ = fmt_size - wav::kPlainFmtSize;
    if (extra > wav::kMaxFmtExtra) env_.form.set_text(ctl::Label1, "Zbyt duzo danych extra");
    in.skip(extra);
  }
  // The chunk after the format chunk is taken as the data chunk, whatever its identifier.
  read_over(in, st.media.Chunk_hdr.data(), st.media.Chunk_hdr.size());
  std::memcpy(&h[wav::Data_id], st.media.Chunk_hdr.data(), st.media.Chunk_hdr.size());
}

// Shows the record in the four controls. Selecting combo items runs no change handler, so the
// record keeps the values read from the file.
void WavFiles::show_header() {
  const auto& h = env_.st.Wav_header;
  FormModel& form = env_.form;
  form.set_text(ctl::Edit1, std::to_string(ld32(&h[wav::Data_size])));
  form.set_text(ctl::Edit2, std::to_string(ld32(&h[wav::Sample_rate])));
  const std::uint16_t channels = ld16(&h[wav::Channels]);
  select_item(form, ctl::ComboBox1, channels == 1 || (channels >= 3 && channels <= 8) ? std::to_string(channels) : "2");
  select_item(form, ctl::ComboBox2, ld16(&h[wav::Bits_per_sample]) == 16 ? "16" : "8");
}

void WavFiles::Button5Click() {
  State& st = env_.st;
  if (!open_in_file("Otwieranie zbioru *.pcm", st.pc.Pcm_name)) return;
  const std::uint64_t size = st.pc.In_file.size();
  if (size > wav::kMaxDataSize) {
    // Its length would not fit the header's 32-bit sizes: the WAV file would lie about its data.
    st.pc.In_file.close();
    env_.form.set_text(ctl::Label1, "Bledy  ");
    const std::string why = "PCM file too large for a WAV file: " + std::to_string(size) + " bytes (at most " +
                            std::to_string(wav::kMaxDataSize) + ")";
    env_.ui.message(why);
    env_.outcome.fail(why);
    return;
  }
  st.media.Pcm_loaded = 1;
  st.media.Pcm_size = static_cast<std::uint32_t>(size);
  if (st.media.Pcm_size == 0) return;
  wav::set_data_size(st.Wav_header, st.media.Pcm_size);
  env_.form.set_text(ctl::Edit1, std::to_string(st.media.Pcm_size));
}

void WavFiles::Button2Click() {
  State& st = env_.st;
  FormModel& form = env_.form;
  Outcome& outcome = env_.outcome;
  const char* title = "Zapis zbioru *.wav";
  form.set_text(ctl::SaveDialog1, title);
  st.pc.Out_file.close();
  // The header must describe the samples that follow it: the length in the header is copied
  // exactly, and a length the PCM file cannot give is refused before any file is touched.
  const std::uint32_t length = ld32(&st.Wav_header[wav::Data_size]);
  if (st.media.Pcm_loaded && length > st.media.Pcm_size) {
    form.set_text(ctl::Label1, "Bledy  ");
    const std::string why = "length " + std::to_string(length) + " is more than the PCM file holds (" +
                            std::to_string(st.media.Pcm_size) + " bytes): nothing written";
    env_.ui.message(why);
    outcome.fail(why);
    return;
  }
  const auto path = env_.ui.save_file({title, {}});
  if (path) st.pc.Out_file.open(*path, "wb");
  if (!st.pc.Out_file.is_open()) {
    form.set_text(ctl::Label1, "Bledy  ");
    outcome.fail(path ? "cannot create " + *path + ": " + errno_text(st.pc.Out_file.error()) : "no file chosen");
    return;
  }
  form.set_text(ctl::Label1, "Write OK");
  wav::complete(st.Wav_header);
  const std::uint32_t samples = st.media.Pcm_loaded ? length : 0;
  outcome.asked = wav::kHeaderBytes + std::uint64_t{samples};
  const char* failure = nullptr;
  std::uint64_t written = st.pc.Out_file.write(st.Wav_header.data(), wav::kHeaderBytes);
  if (written != wav::kHeaderBytes) failure = kWriteFailed;
  if (!failure && st.media.Pcm_loaded) {
    // Taken before messages are let through, so the samples are those the header describes.
    const std::string pcm = st.pc.Pcm_name;
    form.set_text(ctl::Label2, "ZAPIS WAV");
    env_.ui.repaint();
    env_.ui.process_messages();
    failure = copy_pcm(pcm, samples, written);
  }
  // The handle stays open for later operations; the bytes must reach the disk now all the same.
  if (!st.pc.Out_file.flush() && !failure) failure = kWriteFailed;
  form.set_text(ctl::Label11, std::to_string(written) + " B zapisano");
  outcome.done = written;
  if (failure == kReadFailed) outcome.fail("cannot read " + st.pc.Pcm_name + " (gone, or shorter than it was)");
  if (failure == kWriteFailed) outcome.fail("cannot write " + *path + ": " + errno_text(st.pc.Out_file.error()));
  if (failure) form.set_text(ctl::Label1, failure);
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
    const std::size_t put = env_.st.pc.Out_file.write(block.data(), got);
    written += put;
    if (put != got) return kWriteFailed;
    if (got != want) return kReadFailed;  // the file is shorter than when it was opened
    left -= static_cast<std::uint32_t>(got);
  }
  return nullptr;
}

void WavFiles::ComboBox1Change() {
  FormModel& form = env_.form;
  const int index = form.item_index(ctl::ComboBox1);
  if (index < 0) return;
  st16(&env_.st.Wav_header[wav::Channels], channels_of_item(form.item(ctl::ComboBox1, index)));
}

void WavFiles::ComboBox2Change() {
  FormModel& form = env_.form;
  const int index = form.item_index(ctl::ComboBox2);
  if (index < 0) return;
  st16(&env_.st.Wav_header[wav::Bits_per_sample], form.item(ctl::ComboBox2, index) == "16" ? 16 : 8);
}

std::optional<std::uint32_t> WavFiles::edit_value(std::string_view edit) {
  const std::string text = env_.form.text(edit);
  auto v = parse_decimal(text);
  if (!v) {
    const std::string why =
        std::string(edit) + ": '" + text + "' is not a whole number from 0 to " + std::to_string(kMaxEditValue);
    env_.ui.message(why);
    env_.outcome.fail(why);
  }
  return v;
}

void WavFiles::take_data_size() {
  if (auto v = edit_value(ctl::Edit1)) wav::set_data_size(env_.st.Wav_header, *v);
}

void WavFiles::take_sample_rate() {
  if (auto v = edit_value(ctl::Edit2)) st32(&env_.st.Wav_header[wav::Sample_rate], *v);
}

}  // namespace vem
