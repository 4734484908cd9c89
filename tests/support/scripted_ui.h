#pragma once
// A Ui that answers from a script and records what was asked: for tests, and for the command
// line's non-interactive runs. Unscripted questions get the safe answer (No, Cancel, a cancelled
// dialog) and are recorded all the same.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/ui.h"

namespace vem {

class ScriptedUi : public Ui {
 public:
  struct Asked {
    std::string text, title;
  };

  // Answers, taken in order.
  std::deque<bool> yes_no;
  std::deque<Answer> yes_no_cancel;
  std::deque<std::vector<std::string>> open_answers;
  std::deque<std::optional<std::string>> save_answers;
  std::deque<int> size_dialog_results;  // modal results; the dialog is shown as it stands
  // Runs while the size dialog is shown, after its FormShow: a test presses "+" and "-" here.
  std::function<void(SizeDialog&)> on_size_dialog;
  // Runs at every process_messages (a test's stand-in for clicks and timer ticks).
  std::function<void()> on_process_messages;
  std::function<void()> on_repaint;

  // What happened.
  std::vector<std::string> messages;
  std::vector<Asked> questions;
  std::vector<OpenRequest> open_requests;
  std::vector<SaveRequest> save_requests;
  std::vector<std::string> size_dialog_labels;  // the dialog's text as each showing ended
  int repaints = 0;
  int pumps = 0;
  std::optional<int> quit_code;

  void message(std::string_view text) override;
  bool ask_yes_no(std::string_view text, std::string_view title) override;
  Answer ask_yes_no_cancel(std::string_view text, std::string_view title) override;
  std::vector<std::string> open_files(const OpenRequest& request) override;
  std::optional<std::string> save_file(const SaveRequest& request) override;
  int show_size_dialog(SizeDialog& dialog) override;
  void repaint() override;
  void process_messages() override;
  void quit(int code) override { quit_code = code; }
};

}  // namespace vem
