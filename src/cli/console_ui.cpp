#include "cli/console_ui.h"

#ifndef _WIN32
#include <poll.h>
#include <termios.h>
#endif
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <utility>

#include "app/session.h"
#include "base/cp1250.h"
#include "cli/console.h"
#include "cli/core_texts.h"
#include "cli/messages.h"
#include "disk/size_dialog.h"
#include "model/answer_queue.h"
#include "model/controls.h"

namespace vem::cli {
namespace {

// Both ends are needed, as prompts are written to standard error and answers read from standard
// input; standard output may be redirected freely.
bool interactive() { return isatty(STDIN_FILENO) && isatty(STDERR_FILENO); }

// "Yes"/"No"/"Cancel" typed at the terminal; anything else asks again, end of input cancels.
Answer read_answer(bool with_cancel) {
  for (;;) {
    std::cerr << (with_cancel ? _(" [y]es / [n]o / [c]ancel: ") : _(" [y]es / [n]o: ")) << std::flush;
    std::string line;
    // End of input must return, or the loop would prompt forever.
    if (!std::getline(std::cin, line)) return with_cancel ? Answer::cancel : Answer::no;
    if (line == "y" || line == "yes") return Answer::yes;
    if (line == "n" || line == "no") return Answer::no;
    if (with_cancel && (line == "c" || line == "cancel")) return Answer::cancel;
  }
}

// The "file exists" question of both copies: Yes replaces, No takes a new name, Cancel leaves
// the file out; the choices are named as --overwrite, --rename and --skip name them.
constexpr std::string_view kExistsTitle = "Overwrite";

struct ExistsChoice {
  char key;
  Answer answer;
  bool for_all;  // answers the rest of the run without asking
  bool stop;     // and stops the run before its next file, as ABORT does
};
// Capitals are the for_all forms of the small letters. The order is relied on: read_exists_choice
// takes entry 4, 's', for a bare Return.
constexpr ExistsChoice kExistsChoices[] = {
    {'o', Answer::yes, false, false},   {'O', Answer::yes, true, false}, {'r', Answer::no, false, false},
    {'R', Answer::no, true, false},     {'s', Answer::cancel, false, false},
    {'S', Answer::cancel, true, false}, {'c', Answer::cancel, true, true}};

// The terminal taking single keys, unechoed, for as long as this lives; then as it was. The
// Windows console answers a line each for now.
class KeyMode {
 public:
#ifdef _WIN32
  KeyMode() = default;
#else
  KeyMode() {
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios keys = saved_;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    on_ = tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
  }
  ~KeyMode() {
    if (on_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
#endif
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;
  bool on() const { return on_; }

 private:
#ifndef _WIN32
  termios saved_{};
#endif
  bool on_ = false;
};

constexpr int kEndOfInput = -1;
constexpr int kCtrlD = 4;
constexpr int kReturnGraceMs = 300;
int typed_ahead = kEndOfInput;  // a key read while looking for a Return after the one before

int read_byte() {
  unsigned char b = 0;
  return ::read(STDIN_FILENO, &b, 1) == 1 ? b : kEndOfInput;
}

bool is_return(int key) { return key == '\n' || key == '\r'; }

// One key as it is pressed. A Return typed right after it belongs to the same answer (the habit
// of ending each answer with Return), so it does not answer the next question.
int read_key() {
  int key = typed_ahead;
  typed_ahead = kEndOfInput;
  if (key == kEndOfInput) key = read_byte();
  if (key == kEndOfInput || is_return(key)) return key;
#ifndef _WIN32
  pollfd in{STDIN_FILENO, POLLIN, 0};
  if (::poll(&in, 1, kReturnGraceMs) == 1) {
    const int next = read_byte();
    if (!is_return(next)) typed_ahead = next;
  }
#endif
  return key;
}

// One key answers; Return alone skips; the end of input (or Ctrl-D) skips the rest.
ExistsChoice read_exists_choice() {
  const KeyMode keys;
  for (;;) {
    std::cerr << "\n"
              << _("  [o]verwrite, [r]ename, [s]kip (default); O, R, S: the same for all the rest; [c]ancel: ")
              << std::flush;
    if (!keys.on()) {  // no single keys here: a line each
      std::string line;
      if (!std::getline(std::cin, line)) return {'S', Answer::cancel, true, false};
      if (line.empty()) return kExistsChoices[4];
      if (line.size() == 1)
        for (const ExistsChoice& c : kExistsChoices)
          if (c.key == line[0]) return c;
      continue;
    }
    const int key = read_key();
    if (key == kEndOfInput || key == kCtrlD) {
      std::cerr << "\n";
      return {'S', Answer::cancel, true, false};
    }
    if (is_return(key)) {
      std::cerr << "\n";
      return kExistsChoices[4];
    }
    if (key > ' ' && key < 0x7F) std::cerr << static_cast<char>(key);
    std::cerr << "\n";
    for (const ExistsChoice& c : kExistsChoices)
      if (c.key == key) return c;
  }
}

// The length of the control character at s[i] (0 when there is none): C0 and DEL, and C1
// (U+0080..U+009F, C2 80..C2 9F in UTF-8), which some terminals take as escape sequences.
std::size_t control_at(std::string_view s, std::size_t i, bool lines) {
  // Unsigned, because where char is signed the bytes from 80 up would be negative and pass the
  // test below 20.
  const auto b = static_cast<unsigned char>(s[i]);
  if (b == '\n' && lines) return 0;
  if (b < 0x20 || b == 0x7F) return 1;
  // Both bytes are checked, so C2 A0, a no-break space, stays as it is, and so does a lone C2 at
  // the end of the text.
  if (b == 0xC2 && i + 1 < s.size()) {
    const auto n = static_cast<unsigned char>(s[i + 1]);
    if (n >= 0x80 && n <= 0x9F) return 2;
  }
  return 0;
}

// A control byte as ls writes it inside $'...': the C escapes, else three octal digits.
void escape_byte(std::string& out, unsigned char b) {
  // The two strings run in parallel: a byte's position in kNamed is its letter's position in
  // kLetters, so a tab, at 2, becomes \t.
  static constexpr std::string_view kNamed = "\a\b\t\n\v\f\r", kLetters = "abtnvfr";
  out += '\\';
  if (const auto at = kNamed.find(static_cast<char>(b)); at != std::string_view::npos) {
    out += kLetters[at];
    return;
  }
  static constexpr char kOctal[] = "01234567";
  // Two bits, then three and three. Escape, 1B or 27, gives 0, 3, 3 and so \033; C2 gives \302.
  out += kOctal[b >> 6];
  out += kOctal[(b >> 3) & 7];
  out += kOctal[b & 7];
}

}  // namespace

// With lines set, newlines pass as they are; otherwise they are escaped too. Once one control
// character is found the whole text is quoted: a, escape, b becomes 'a'$'\033''b'.
std::string for_terminal(std::string_view utf8, bool lines) {
  bool any = false;
  for (std::size_t i = 0; i < utf8.size() && !any; ++i) any = control_at(utf8, i, lines) != 0;
  // Text with no control characters comes back unquoted, even with spaces or apostrophes in it.
  if (!any) return std::string(utf8);
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < utf8.size();) {
    if (const std::size_t n = control_at(utf8, i, lines)) {
      // A plain run must be closed before $' opens, and quoted makes the next plain character open
      // a new one.
      if (quoted) out += '\'';
      quoted = false;
      out += "$'";
      for (std::size_t k = 0; k < n; ++k) escape_byte(out, static_cast<unsigned char>(utf8[i + k]));
      out += '\'';
      i += n;
      continue;
    }
    if (!quoted) out += '\'';
    quoted = true;
    if (utf8[i] == '\'') {
      // An apostrophe cannot stand inside single quotes, so the run is closed, an escaped
      // apostrophe added, and the run opened again.
      out += "'\\''";
    } else {
      out += utf8[i];
    }
    ++i;
  }
  if (quoted) out += '\'';
  return out;
}

// Conversion comes first because control_at expects UTF-8: in CP1250 the bytes C2 9C are two
// letters, yet they would be taken for one control character.
std::string shown(std::string_view cp1250, bool lines) { return for_terminal(to_utf8(cp1250), lines); }

// The text is escaped last, so whatever told returns is covered as well.
std::string shown_core(std::string_view cp1250, bool lines) { return for_terminal(told(to_utf8(cp1250)), lines); }

ConsoleUi::ConsoleUi()
    : progress_(isatty(STDERR_FILENO), console_reads_escapes()), timer_start_(std::chrono::steady_clock::now()) {}

void ConsoleUi::attach(Session& session, bool verbose, bool quiet) {
  session_ = &session;
  verbose_ = verbose;
  // Quiet only switches progress off; without it the terminal test of the constructor stands.
  if (quiet) progress_ = ProgressLine(false);
  timer_start_ = std::chrono::steady_clock::now();
  // The restart count is taken along with the start time, so restarts made before this are not
  // seen as new by process_messages.
  timer_restarts_seen_ = session.form().timer_restarts();
  // The callback holds this, so the object must stay where it is until detach stops the observing.
  observer_ = session.form().observe([this](std::string_view control) { on_change(control); });
  // What start-up showed before we listened.
  status_texts.push_back(session.form().text(ctl::Label1));
  if (verbose_) std::cerr << shown(status_texts.back()) << "\n";
}

void ConsoleUi::detach() {
  end_progress();
  // With no session this is skipped, so a second detach only clears the progress line. Filed
  // answers stay in force after it.
  if (session_) session_->form().unobserve(observer_);
  session_ = nullptr;
}

void ConsoleUi::on_change(std::string_view control) {
  if (control == ctl::Label1) {
    // Every status text is kept; verbose decides only whether it is printed.
    status_texts.push_back(session_->form().text(ctl::Label1));
    if (verbose_) {
      end_progress();
      std::cerr << shown(status_texts.back()) << "\n";
    }
  } else if (progress_.files_seen()) {
    // The copies say how far they are themselves.
  } else if (control == ctl::ProgressBar2) {
    // Operations that count no file's bytes fill the bar; its reset at their start is no news.
    if (const int percent = session_->form().position(ctl::ProgressBar2); percent > 0)
      progress_.text(std::to_string(percent) + "%");
  }
}

void ConsoleUi::file_progress(std::string_view name, std::uint64_t done, std::uint64_t size) {
  std::optional<ProgressLine::Whole> whole;
  // Asked anew at each report, so the whole-tree counts are current; without a callback the line
  // shows the file alone.
  if (progress_whole) whole = progress_whole();
  progress_.file(shown(name), done, size, whole);
}

void ConsoleUi::end_progress() { progress_.clear(); }

void ConsoleUi::message(std::string_view text) { show_message(text, shown_core(text, true)); }

void ConsoleUi::tell(const Reason& reason) { show_message(reason.text(), for_terminal(told(reason), true)); }

void ConsoleUi::show_message(std::string_view text, const std::string& told_text) {
  messages.emplace_back(text);
  end_progress();
  std::cerr << "vemctl: " << told_text << "\n";
}

Answer ConsoleUi::ask(std::string_view text, std::string_view title, bool with_cancel) {
  const Answer a = answer(text, title, with_cancel);
  // Filed answers are recorded like typed ones, which lets a command check afterwards what was
  // asked and how it was answered.
  questions.push_back({std::string(title), a});
  return a;
}

Answer ConsoleUi::answer(std::string_view text, std::string_view title, bool with_cancel) {
  // Filed answers are looked up by title alone, so one entry answers every question with that
  // title, and without a prompt.
  if (auto it = answers.find(title); it != answers.end()) return it->second;
  end_progress();
  const std::string about = question_context ? for_terminal(question_context()) + ": " : std::string();
  const bool exists = with_cancel && title == kExistsTitle;
  if (!interactive()) {
    std::cerr << "vemctl: " << shown_core(title) << ": " << about << shown_core(text, true) << " -> "
              << (exists        ? _("skipped (not a terminal; answer with --overwrite, --rename or --skip)")
                  : with_cancel ? _("Cancel (not a terminal; answer with a flag)")
                                : _("No (not a terminal; answer with a flag)"))
              << "\n";
    return with_cancel ? Answer::cancel : Answer::no;
  }
  std::cerr << shown_core(title) << ": " << about << shown_core(text, true);
  if (!exists) return read_answer(with_cancel);
  const ExistsChoice choice = read_exists_choice();
  // Filing the answer makes the lookup above catch later questions: 'O' files yes under
  // "Overwrite".
  if (choice.for_all) answers[std::string(title)] = choice.answer;
  // This press is extra to the answer: the current file still gets Cancel, and the run is stopped
  // by the button's handler.
  if (choice.stop && session_) session_->dispatch(ctl::Button20Click);
  return choice.answer;
}

bool ConsoleUi::ask_yes_no(std::string_view text, std::string_view title) {
  return ask(text, title, false) == Answer::yes;
}

Answer ConsoleUi::ask_yes_no_cancel(std::string_view text, std::string_view title) { return ask(text, title, true); }

std::vector<std::string> ConsoleUi::open_files(const OpenRequest&) {
  return take_answer(open_answers, std::vector<std::string>{});
}

std::optional<std::string> ConsoleUi::save_file(const SaveRequest& request) {
  // Queued names come before the chooser, which is called only when the queue is empty.
  if (save_answers.empty() && save_chooser) return save_chooser(request);
  return take_answer(save_answers, std::optional<std::string>{});
}

int ConsoleUi::show_size_dialog(SizeDialog& dialog) {
  dialog.FormShow();
  // An action, when set, works on the dialog itself and gives the result; otherwise a queued
  // result is taken, with 2 as the fallback.
  const int result = size_dialog_action ? size_dialog_action(dialog) : take_answer(size_dialog_results, 2);
  if (verbose_) {
    end_progress();
    std::cerr << shown_core(dialog.label(), true) << " -> " << (result == SizeDialog::kAccept ? _("FORMAT") : _("STOP"))
              << "\n";
  }
  return result;
}

void ConsoleUi::process_messages() {
  if (!session_) return;
  // The exchange runs only once an interrupt has arrived and sets the flag at the same time, so
  // later calls do not press the button again.
  if (interrupt_ && interrupt_->load() != 0 && !std::exchange(abort_pressed_, true))
    session_->dispatch(ctl::Button20Click);
  FormModel& form = session_->form();
  const auto now = std::chrono::steady_clock::now();
  if (form.timer_restarts() != timer_restarts_seen_) {  // a new period starts its count now
    timer_restarts_seen_ = form.timer_restarts();
    timer_start_ = now;
    ticks_delivered_ = 0;
  }
  const auto period = std::chrono::milliseconds(form.timer_period());
  // Ticks are counted from the start of the period, not from the last call, so a late call catches
  // up: with 100 ms periods, 350 ms gone and 1 delivered, due is 3 and two more follow. The period
  // must not be zero, as it is the divisor.
  const auto due = static_cast<std::uint64_t>((now - timer_start_) / period);
  for (; ticks_delivered_ < due; ++ticks_delivered_) session_->dispatch(ctl::Timer1Timer);
}

}  // namespace vem::cli
