#pragma once
// The command line's Ui: questions are answered by flags, else asked on an interactive terminal,
// else given the safe answer; dialogs are answered by what the command chose in advance; Timer1
// ticks by the clock and its due ticks are delivered whenever pending messages are processed;
// progress is one line on stderr when it is a terminal.

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/progress_line.h"
#include "model/ui.h"

namespace vem {
class Session;
}

namespace vem::cli {

// A text as it may reach a terminal: unchanged unless it holds control characters (C0, DEL, C1),
// which a hostile card could use to drive the terminal; then quoted as ls of coreutils quotes
// such names ('a'$'\033''[31m'), so that every byte shows and none acts. With lines, a line
// break is let through (the line breaks of the system's own multi-line messages).
std::string for_terminal(std::string_view utf8, bool lines = false);
// The same for a Windows-1250 text of the core.
std::string shown(std::string_view cp1250, bool lines = false);
// A text the core shows a person (a message, a question, a note, a reason), in the command
// line's language (core_texts.h), escaped as above.
std::string shown_core(std::string_view cp1250, bool lines = false);

class ConsoleUi : public Ui {
 public:
  ConsoleUi();

  // Attaches the session whose handlers the due timer ticks run, and starts observing its form.
  // quiet: no progress line.
  void attach(Session& session, bool verbose, bool quiet = false);
  void detach();
  // Once the flag is set (Ctrl-C), the next processing of pending messages presses ABORT, so
  // that a copy stops at its next chunk as the window's ABORT stops it.
  void abort_on(const std::atomic<int>& interrupt) { interrupt_ = &interrupt; }
  // Whether Ctrl-C or SIGTERM has come: what stopped says so, not "ABORT pressed".
  bool interrupted() const { return interrupt_ && interrupt_->load() != 0; }

  // Answers given on the command line, by the question's title ("ZAPIS SEKTOROW", "Overwrite").
  std::map<std::string, Answer, std::less<>> answers;
  // Dialog answers the command prepared, taken in order; an unprepared dialog is cancelled.
  std::deque<std::vector<std::string>> open_answers;
  std::deque<std::optional<std::string>> save_answers;
  // Answers a save dialog no answer was prepared for (a command that picks a path from the
  // dialog's preset); without it such a dialog is cancelled.
  std::function<std::optional<std::string>(const SaveRequest&)> save_chooser;
  // What a question is about, shown in front of it (the window shows it in a label nearby).
  std::function<std::string()> question_context;
  // What the command as a whole has done of its bytes (a whole tree), for the progress line;
  // unset: the line counts the file under way.
  std::function<ProgressLine::Whole()> progress_whole;
  std::deque<int> size_dialog_results;
  // What the command does in the size dialog once it is shown: presses "+"/"-" and returns the
  // modal result of the button it ends with. Unset: the next of size_dialog_results.
  std::function<int(SizeDialog&)> size_dialog_action;

  // Every message box text shown, and the questions asked, for the command's verdict.
  struct Asked {
    std::string title;
    Answer answer;
  };
  std::vector<std::string> messages;
  std::vector<Asked> questions;
  std::vector<std::string> status_texts;  // Label1, in order

  void message(std::string_view text) override;
  void tell(const Reason& reason) override;
  bool ask_yes_no(std::string_view text, std::string_view title) override;
  Answer ask_yes_no_cancel(std::string_view text, std::string_view title) override;
  std::vector<std::string> open_files(const OpenRequest& request) override;
  std::optional<std::string> save_file(const SaveRequest& request) override;
  int show_size_dialog(SizeDialog& dialog) override;
  void repaint() override {}
  void process_messages() override;
  void quit(int code) override { quit_code = code; }
  void file_progress(std::string_view name, std::uint64_t done, std::uint64_t size) override;

  std::optional<int> quit_code;
  void end_progress();

 private:
  // Kept as the window's text (for the verdict), told as the command line says it.
  void show_message(std::string_view text, const std::string& told_text);
  Answer ask(std::string_view text, std::string_view title, bool with_cancel);
  Answer answer(std::string_view text, std::string_view title, bool with_cancel);
  void on_change(std::string_view control);

  Session* session_ = nullptr;
  int observer_ = 0;
  bool verbose_ = false;
  ProgressLine progress_;
  const std::atomic<int>* interrupt_ = nullptr;
  bool abort_pressed_ = false;
  std::chrono::steady_clock::time_point timer_start_;
  std::uint64_t timer_restarts_seen_ = 0;
  std::uint64_t ticks_delivered_ = 0;
};

}  // namespace vem::cli
