#pragma once
// The window's side of the media files: the buffer and sector file buttons and the WAV and PCM
// buttons and fields. They read the edits and combo boxes, ask the dialogs, and write back what
// the operations tell them (the range into Edit3/Edit4, the header into its four fields).

#include <cstdint>
#include <string>
#include <string_view>

#include "media/raw_files.h"
#include "media/wav_files.h"
#include "model/env.h"

namespace vem {

class HandlerTable;

class MediaWindow : public RawProgress, public WavProgress {
 public:
  explicit MediaWindow(Env env) : env_(env) {}
  // Raw files.
  void first_sector(std::uint32_t lba) override;
  void last_sector(std::uint32_t lba) override;
  void piece() override;
  void file_done(const std::string& path, std::uint64_t done, std::uint64_t size) override;
  // WAV files.
  void step(std::string_view text) override;
  void tally(std::string_view text) override;
  void data_size(std::uint32_t bytes) override;
  void header(std::uint32_t data_size, std::uint32_t rate, std::uint16_t channels, std::uint16_t bits) override;
  void copying() override;
  void message(const Reason& why) override;

 private:
  Env env_;
};

class MediaButtons {
 public:
  MediaButtons(Env env, RawFiles& raw, WavFiles& wav) : env_(env), window_(env), raw_(raw), wav_(wav) {}
  void register_handlers(HandlerTable& table);
  RawProgress& raw_progress() { return window_; }
  WavProgress& wav_progress() { return window_; }

  void Button8Click();   // WR BUF -> *.*
  void Button9Click();   // RD *.* -> BUF
  void Button19Click();  // Read SEC
  void Button22Click();  // Write SEC: asks kSectorWriteQuestion first
  void Button1Click();   // Open *.wav
  void Button5Click();   // Open *.pcm
  void Button2Click();   // Write *.wav
  void ComboBox1Change();
  void ComboBox2Change();

 private:
  TypedField typed(std::string_view edit) const;
  std::vector<std::string> open_dialog() const;  // with OpenDialog1's title
  std::optional<std::string> save_dialog() const;  // with SaveDialog1's title

  Env env_;
  MediaWindow window_;
  RawFiles& raw_;
  WavFiles& wav_;
};

}  // namespace vem
