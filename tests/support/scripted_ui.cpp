/*
 * Notes each question before answering it from its queue of scripted answers, so that a question
 * with no answer left is on record too and gets the default given here. Calls that ask nothing are
 * stored or counted, and some run a test's hook.
 */
#include "support/scripted_ui.h"

#include "model/answer_queue.h"
#include "disk/size_dialog.h"

namespace vem {

void ScriptedUi::message(std::string_view text) { messages.emplace_back(text); }

bool ScriptedUi::ask_yes_no(std::string_view text, std::string_view title) {
  questions.push_back({std::string(text), std::string(title)});
  return take_answer(yes_no, false);
}

Answer ScriptedUi::ask_yes_no_cancel(std::string_view text, std::string_view title) {
  questions.push_back({std::string(text), std::string(title)});
  return take_answer(yes_no_cancel, Answer::cancel);
}

std::vector<std::string> ScriptedUi::open_files(const OpenRequest& request) {
  open_requests.push_back(request);
  return take_answer(open_answers, std::vector<std::string>{});
}

std::optional<std::string> ScriptedUi::save_file(const SaveRequest& request) {
  save_requests.push_back(request);
  return take_answer(save_answers, std::optional<std::string>{});
}

// The label is read after the hook, so it shows what the hook's button presses led to; 2 is the
// cancelled result.
int ScriptedUi::show_size_dialog(SizeDialog& dialog) {
  dialog.FormShow();
  if (on_size_dialog) on_size_dialog(dialog);
  size_dialog_labels.push_back(dialog.label());
  return take_answer(size_dialog_results, 2);
}

void ScriptedUi::repaint() {
  ++repaints;
  if (on_repaint) on_repaint();
}

void ScriptedUi::process_messages() {
  ++pumps;
  if (on_process_messages) on_process_messages();
}

}  // namespace vem
