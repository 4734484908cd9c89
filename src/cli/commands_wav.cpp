// Commands of the WAV and PCM files: wav make, wav info. They need no recorder.

#include <algorithm>
#include <iostream>
#include <optional>

#include "app/session.h"
#include "cli/cli.h"
#include "cli/console_ui.h"
#include "cli/core_texts.h"
#include "cli/messages.h"
#include "model/controls.h"
#include "records/wav_header.h"

namespace vem::cli {
namespace {

constexpr std::string_view kUsage =
    "wav make PCM_FILE WAV_FILE [--channels ITEM] [--rate N] [--bits 16|8] [--length N] | wav info WAV_FILE";

int usage_error() {
  std::cerr << _("usage: vemctl ") << kUsage << "\n";
  return 2;
}

// Picks a combo item as a person does: the item is chosen, then the change handler runs.
bool pick(Cli& c, std::string_view combo, const std::string& item) {
  // The item must match in full; when it is not in the list, false is returned with the form
  // unchanged.
  const auto items = c.session.form().items(combo);
  const auto it = std::find(items.begin(), items.end(), item);
  if (it == items.end()) return false;
  c.session.form().set_item_index(combo, static_cast<int>(it - items.begin()));
  // Handler names are the control's name plus the event, so ComboBox1 gives "ComboBox1Change".
  // Setting the index alone is not relied on to run it.
  c.press(std::string(combo) + "Change");
  return true;
}

// Tabs into the edit, types the text, tabs out; false when the text was refused.
bool type(Cli& c, std::string_view edit, const std::string& text) {
  // The order matters: the text is set between the two handlers, and the outcome returned is that
  // of the Exit press, the last one made.
  c.press(std::string(edit) + "Enter");
  c.set_edit(edit, text);
  c.press(std::string(edit) + "Exit");
  return c.session.outcome().ok;
}

// Why the last press failed, as its outcome record says.
int failed(Cli& c) { return c.fail(told(c.session.outcome().failure)); }

int make(Cli& c, std::vector<std::string>& args) {
  // Options are taken out of args first, so that the size test below counts only the two file
  // names, wherever the options stood.
  const auto channels = take_value(args, "--channels");
  const auto rate = take_value(args, "--rate");
  const auto bits = take_value(args, "--bits");
  const auto length = take_value(args, "--length");
  if (args.size() != 2) return usage_error();
  const std::string &pcm = args[0], &wav = args[1];
  c.ui.open_answers.push_back({pcm});
  c.press(ctl::Button5Click);
  // The PCM file has to be loaded before any parameter is set; a failure here ends the command
  // with no WAV file asked for.
  if (!c.session.outcome().ok) return failed(c);
  // Options are applied in this fixed order, whatever their order on the command line, and one
  // that is absent leaves the form's own value in place.
  if (channels && !pick(c, ctl::ComboBox1, *channels))
    return c.fail(_("--channels takes an item of the channel list: 1 2 3 (4 channels) 4 (6 channels) 5 6 7 8"));
  if (length && !type(c, ctl::Edit1, *length)) return c.fail(subst(_("--length %s was refused"), {*length}));
  if (rate && !type(c, ctl::Edit2, *rate)) return c.fail(subst(_("--rate %s was refused"), {*rate}));
  if (bits && !pick(c, ctl::ComboBox2, *bits)) return c.fail(_("--bits takes 16 or 8"));
  // The output name is queued only now, after every option was accepted, so a refused value writes
  // nothing.
  c.ui.save_answers.push_back(wav);
  c.press(ctl::Button2Click);
  if (!c.session.outcome().ok) return failed(c);
  std::cout << subst(_("%s bytes written to %s"), {std::to_string(c.session.outcome().done), wav}) << "\n";
  return 0;
}

int info(Cli& c, std::vector<std::string>& args) {
  if (args.size() != 1) return usage_error();
  c.ui.open_answers.push_back({args[0]});
  c.press(ctl::Button1Click);
  if (!c.session.outcome().ok) return failed(c);
  // This is only a warning on standard error: the parameters are still printed and the result
  // stays 0.
  if (c.session.wav_files().extra_format_bytes() > wav::kMaxFmtExtra)
    std::cerr << "vemctl: " << _("more than 255 extra format bytes skipped") << "\n";
  // The values come from the controls the press filled in, which keeps them equal to what the
  // window would show.
  std::cout << _("channels: ") << c.text(ctl::ComboBox1) << "\n"
            << _("length: ") << c.text(ctl::Edit1) << "\n"
            << _("rate: ") << c.text(ctl::Edit2) << "\n"
            << _("bits: ") << c.text(ctl::ComboBox2) << "\n";
  return 0;
}

int wav(Cli& c, std::vector<std::string>& args) {
  if (args.empty()) return usage_error();
  // A copy, not a reference: the erase below shifts the arguments, and make and info must see only
  // their own.
  const std::string sub = args[0];
  args.erase(args.begin());
  if (sub == "make") return make(c, args);
  if (sub == "info") return info(c, args);
  return usage_error();
}

}  // namespace

void add_wav_commands(CommandTable& t) {
  // The options are marked true because a value follows each, as take_value expects. The false
  // before the handler differs from the recorder's commands, which pass true there.
  t.push_back({"wav", kUsage,
               "wrap a raw PCM file into a WAV file (--channels picks a channel-list item: 3 is 4 channels, 4 is "
               "6), or show a WAV file's parameters as the window shows them",
               false, wav, {{"--channels", true}, {"--rate", true}, {"--bits", true}, {"--length", true}}});
}

}  // namespace vem::cli
