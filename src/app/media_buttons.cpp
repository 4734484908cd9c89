#include "app/media_buttons.h"

#include <algorithm>

#include "base/cp1250.h"
#include "model/controls.h"
#include "model/form_model.h"
#include "model/handlers.h"
#include "model/ui.h"

namespace vem {
namespace {

void select_item(FormModel& form, std::string_view combo, const std::string& text) {
  const auto items = form.items(combo);
  const auto it = std::find(items.begin(), items.end(), text);
  if (it != items.end()) form.set_item_index(combo, static_cast<int>(it - items.begin()));
}

}  // namespace

void MediaWindow::first_sector(std::uint32_t lba) { env_.form.set_text(ctl::Edit3, lba_text(lba)); }

void MediaWindow::last_sector(std::uint32_t lba) { env_.form.set_text(ctl::Edit4, lba_text(lba)); }

void MediaWindow::piece() {
  env_.form.step_it(ctl::ProgressBar1);
  env_.ui.repaint();
}

void MediaWindow::file_done(const std::string& path, std::uint64_t done, std::uint64_t size) {
  env_.ui.file_progress(from_utf8(path), done, size);
}

void MediaWindow::step(std::string_view text) { env_.form.set_text(ctl::Label1, text); }

void MediaWindow::tally(std::string_view text) { env_.form.set_text(ctl::Label11, text); }

void MediaWindow::data_size(std::uint32_t bytes) { env_.form.set_text(ctl::Edit1, std::to_string(bytes)); }

// Selecting combo items runs no change handler, so the record keeps the values read from the file.
void MediaWindow::header(std::uint32_t data_size, std::uint32_t rate, std::uint16_t channels, std::uint16_t bits) {
  FormModel& form = env_.form;
  form.set_text(ctl::Edit1, std::to_string(data_size));
  form.set_text(ctl::Edit2, std::to_string(rate));
  select_item(form, ctl::ComboBox1, channels == 1 || (channels >= 3 && channels <= 8) ? std::to_string(channels) : "2");
  select_item(form, ctl::ComboBox2, bits == 16 ? "16" : "8");
}

void MediaWindow::copying() {
  env_.form.set_text(ctl::Label2, "ZAPIS WAV");
  env_.ui.repaint();
  env_.ui.process_messages();
}

void MediaWindow::message(const Reason& why) { env_.ui.message(why.text()); }

void MediaButtons::register_handlers(HandlerTable& table) {
  table.add(ctl::Button8Click, [this] { Button8Click(); });
  table.add(ctl::Button9Click, [this] { Button9Click(); });
  table.add(ctl::Button19Click, [this] { Button19Click(); });
  table.add(ctl::Button22Click, [this] { Button22Click(); });
  table.add(ctl::Button1Click, [this] { Button1Click(); });
  table.add(ctl::Button2Click, [this] { Button2Click(); });
  table.add(ctl::Button5Click, [this] { Button5Click(); });
  table.add(ctl::ComboBox1Change, [this] { ComboBox1Change(); });
  table.add(ctl::ComboBox2Change, [this] { ComboBox2Change(); });
  table.add(ctl::Edit1Enter, [this] { wav_.take_data_size(typed(ctl::Edit1)); });
  table.add(ctl::Edit1Exit, [this] { wav_.take_data_size(typed(ctl::Edit1)); });
  table.add(ctl::Edit2Enter, [this] { wav_.take_sample_rate(typed(ctl::Edit2)); });
  table.add(ctl::Edit2Exit, [this] { wav_.take_sample_rate(typed(ctl::Edit2)); });
}

TypedField MediaButtons::typed(std::string_view edit) const { return {std::string(edit), env_.form.text(edit)}; }

std::vector<std::string> MediaButtons::open_dialog() const {
  return env_.ui.open_files({env_.form.text(ctl::OpenDialog1), true});
}

std::optional<std::string> MediaButtons::save_dialog() const {
  return env_.ui.save_file({env_.form.text(ctl::SaveDialog1), {}});
}

void MediaButtons::Button8Click() { raw_.save_buffer(save_dialog()); }

void MediaButtons::Button9Click() { raw_.load_buffer(open_dialog()); }

void MediaButtons::Button19Click() {
  env_.form.set_text(ctl::Label1, "Read SEC Error");
  env_.form.set_text(ctl::Label11, "...");
  raw_.read_sectors(typed(ctl::Edit3), typed(ctl::Edit4), [this] { return save_dialog(); });
}

void MediaButtons::Button22Click() {
  env_.form.set_text(ctl::Label1, "Write SEC Error");
  env_.form.set_text(ctl::Label11, "...");
  const bool confirmed = env_.ui.ask_yes_no_cancel(kSectorWriteQuestion, kSectorWriteTitle) == Answer::yes;
  const std::vector<std::string> chosen = confirmed ? open_dialog() : std::vector<std::string>{};
  raw_.write_sectors(confirmed, chosen, typed(ctl::Edit3));
}

void MediaButtons::Button1Click() {
  env_.form.set_text(ctl::OpenDialog1, kOpenWavTitle);
  wav_.open_wav(open_dialog());
}

void MediaButtons::Button5Click() {
  env_.form.set_text(ctl::OpenDialog1, kOpenPcmTitle);
  wav_.open_pcm(open_dialog());
}

void MediaButtons::Button2Click() {
  env_.form.set_text(ctl::SaveDialog1, kSaveWavTitle);
  wav_.write_wav([this] { return save_dialog(); });
}

void MediaButtons::ComboBox1Change() {
  const int index = env_.form.item_index(ctl::ComboBox1);
  if (index >= 0) wav_.set_channels(env_.form.item(ctl::ComboBox1, index));
}

void MediaButtons::ComboBox2Change() {
  const int index = env_.form.item_index(ctl::ComboBox2);
  if (index >= 0) wav_.set_sample_width(env_.form.item(ctl::ComboBox2, index));
}

}  // namespace vem
