#pragma once
// The Ui port: what a handler may ask of a person or of the event loop, and nothing else.
// The Qt window answers with real dialogs, the command line from its flags, tests from a script.
// Texts are Windows-1250; paths are real PC paths (bytes as the file system has them).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/reason.h"

namespace vem {

class SizeDialog;

enum class Answer { yes, no, cancel };

struct OpenRequest {
  std::string title;  // the dialog's title at the time it is shown
  bool multi = true;
};

struct SaveRequest {
  std::string title;
  std::string preset;  // path preset in the file name field, may be empty
};

class Ui {
 public:
  virtual ~Ui() = default;

  virtual void message(std::string_view text) = 0;                                     // OK box
  // An OK box that tells why: the window shows the reason's own text, the command line its
  // message in the user's language.
  virtual void tell(const Reason& reason) { message(reason.text()); }
  virtual bool ask_yes_no(std::string_view text, std::string_view title) = 0;          // Yes/No
  virtual Answer ask_yes_no_cancel(std::string_view text, std::string_view title) = 0;  // question icon, no owner
  virtual std::vector<std::string> open_files(const OpenRequest& request) = 0;  // empty: cancelled
  virtual std::optional<std::string> save_file(const SaveRequest& request) = 0;  // nullopt: cancelled
  // Shows the size dialog modally; returns its modal result (6 accept, 7 stop, else closed).
  virtual int show_size_dialog(SizeDialog& dialog) = 0;
  virtual void repaint() = 0;
  // Lets pending events through (ABORT clicks, Timer1 ticks): the front end runs their handlers.
  virtual void process_messages() = 0;
  // The program is to end with this exit code (EXIT).
  virtual void quit(int code) = 0;
  // How far a long transfer has come with one file (its name, bytes done of its size): once as
  // it starts the file, then after each chunk. For a front end that draws its own progress line;
  // the window follows ProgressBar2 instead.
  virtual void file_progress(std::string_view /*name*/, std::uint64_t /*done*/, std::uint64_t /*size*/) {}
};

}  // namespace vem
