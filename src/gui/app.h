#pragma once
// The running window program: the main window, the size dialog, Timer1, the Qt Ui and the
// worker that owns the Session, wired together. main() and the window tests both build one.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "gui/gui_call.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/size_dialog_window.h"
#include "gui/timer1.h"
#include "gui/worker.h"

class QApplication;

namespace vem {
class Driver;
}

namespace vem::gui {

class FormWatcher;

// The look the control sizes are made for, the same on every desktop; the window's icon; Qt's own
// buttons and dialogs in Polish, the language of the window's texts.
void prepare_application(QApplication& app);

class App : public QObject {
  Q_OBJECT
 public:
  using DriverFactory = std::function<std::unique_ptr<Driver>()>;

  // Starts the worker, which builds the Session on a driver from make_driver (the start-up steps
  // open it); the window mirrors the Session's Form model once started() has been emitted.
  explicit App(DriverFactory make_driver);
  ~App() override;

  MainWindow& window() { return window_; }
  SizeDialogWindow& size_dialog() { return size_dialog_; }
  Timer1& timer1() { return timer1_; }
  Worker& worker() { return worker_; }
  bool started_up() const { return started_; }

 signals:
  void started();
  void start_failed(const QString& why);
  // The start-up could not open the recorder: the driver's reason (the window still works).
  void recorder_missing(const QString& why);
  void quit_requested(int code);  // EXIT: the event loop is to end with this code

 private:
  void on_ready(Session& session);  // GUI thread
  void tell_failed_ident(Session& session);  // worker thread
  void post(std::function<void()> fn);

  GuiCall gui_call_;
  MainWindow window_;
  SizeDialogWindow size_dialog_;
  Timer1 timer1_;
  QtUi ui_;
  Worker worker_;
  std::unique_ptr<FormWatcher> watcher_;
  bool started_ = false;
  Session* session_ = nullptr;  // set and read on the worker thread only
};

}  // namespace vem::gui
