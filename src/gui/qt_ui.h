#pragma once
// The Ui port in Qt. The core calls it on the worker thread; every dialog is carried to the GUI
// thread and waited for (GuiCall). repaint() does nothing: the window already repaints each
// control the model reports as changed. process_messages() and quit() go to the hooks the
// application wires up (the worker's interrupts, the end of the event loop).

#include <QPointer>
#include <QWidget>
#include <functional>

#include "model/ui.h"

namespace vem::gui {

class GuiCall;
class SizeDialogWindow;

class QtUi : public Ui {
 public:
  struct Hooks {
    std::function<void()> process_messages;
    std::function<void(int)> quit;
    // Why the link is gone, when it is (empty while it works): the drive-changed message is then
    // told as the link's instead.
    std::function<std::string()> link_gone;
  };

  // owner: the main window the boxes and file dialogs belong to.
  QtUi(GuiCall& gui, QWidget* owner, SizeDialogWindow& size_dialog, Hooks hooks);

  void message(std::string_view text) override;
  // An OK box with a text of the window's own (not the core's Windows-1250).
  void show_text(const QString& body);
  bool ask_yes_no(std::string_view text, std::string_view title) override;
  Answer ask_yes_no_cancel(std::string_view text, std::string_view title) override;
  std::vector<std::string> open_files(const OpenRequest& request) override;
  std::optional<std::string> save_file(const SaveRequest& request) override;
  int show_size_dialog(SizeDialog& dialog) override;
  void repaint() override {}
  void process_messages() override;
  void quit(int code) override;

 private:
  GuiCall& gui_;
  QPointer<QWidget> owner_;
  SizeDialogWindow& size_dialog_;
  Hooks hooks_;
  QString last_save_folder_;  // where the last save dialog was accepted (GUI thread only)
};

}  // namespace vem::gui
