#include "gui/app.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>
#include <algorithm>

#include "app/session.h"
#include "base/cp1250.h"
#include "gui/form_watcher.h"
#include "gui/start_messages.h"
#include "model/controls.h"
#include "model/state.h"
#include "link/driver.h"

namespace vem::gui {
namespace {

// The handler the table names for a control's event, e.g. ABORT's click.
std::string handler_name(std::string_view control, Event event) {
  for (const ControlSpec& spec : control_table())
    if (spec.name == control)
      for (const HandlerRef& h : spec.handlers)
        if (h.event == event) return h.name;
  return {};
}

std::string abort_handler() { return handler_name(ctl::Button20, Event::click); }
std::string exit_handler() { return handler_name(ctl::Button3, Event::click); }
std::string tick_handler() { return handler_name(ctl::Timer1, Event::timer); }
bool is_ident_handler(std::string_view name) {
  if (name == ctl::Button18Click) return true;
  return std::find(std::begin(ctl::kIdentHddClick), std::end(ctl::kIdentHddClick), name) != std::end(ctl::kIdentHddClick);
}

// Why the link is gone, if it is: never opened, unplugged, or the last step failed on the link
// itself rather than on a drive that answered "not ready".
std::string link_gone_reason(Session& s) {
  const State& st = s.state();
  const bool gone = st.link.Link_ok == 0 || s.link().lost() || (st.link.Link_error != 0 && st.sec.Sec_error == 0);
  if (!gone) return {};
  return s.link().failure().empty() ? "the recorder does not answer" : s.link().failure().text();
}

std::string delete_handler() { return handler_name(ctl::Button10, Event::click); }

int selected_count(const FormModel& form, std::string_view list) {
  int n = 0;
  for (int i = 0; i < form.item_count(list); ++i) n += form.selected(list, i) ? 1 : 0;
  return n;
}

// "Usunąć 1 pozycję?", "Usunąć 3 pozycje?", "Usunąć 5 pozycji?"
std::string delete_question(int n) {
  const int tens = n % 100, ones = n % 10;
  const char* noun = n == 1 ? "pozycję" : (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) ? "pozycje" : "pozycji";
  return w1250("Usunąć " + std::to_string(n) + " " + noun + "?");
}

}  // namespace

void prepare_application(QApplication& app) {
  if (QStyle* fusion = QStyleFactory::create("Fusion")) app.setStyle(fusion);
  app.setWindowIcon(QIcon(QStringLiteral(":/vemlink.svg")));
  // The window's texts are Polish: Qt's own buttons and dialogs say theirs in Polish too.
  auto* polish = new QTranslator(&app);
  if (polish->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app.installTranslator(polish);
}

App::App(DriverFactory make_driver)
    : size_dialog_(&window_),
      ui_(gui_call_, &window_, size_dialog_,
          {[this] { worker_.deliver_interrupts(); },
           [this](int code) {
             // EXIT has closed the files and the device: nobody is asked anything any more, and
             // an operation it stopped at a pause ends there.
             gui_call_.close();
             worker_.request_stop();
             post([this, code] { emit quit_requested(code); });
           },
           [this] { return session_ ? link_gone_reason(*session_) : std::string(); }}),
      worker_([this, make = std::move(make_driver)] { return std::make_unique<Session>(ui_, make()); },
              {[this](Session& s) {
                 session_ = &s;
                 // Read on the worker, which owns the Session and its driver.
                 const bool opened = s.state().link.Link_ok != 0;
                 const QString why = opened ? QString() : QString::fromStdString(s.driver().last_error().text());
                 post([this, &s, opened, why] {
                   on_ready(s);
                   if (!opened) emit recorder_missing(why);
                 });
               },
               [this](const std::string& why) { post([this, why] { emit start_failed(QString::fromStdString(why)); }); },
               [this](bool busy) { post([this, busy] { window_.set_busy(busy); }); }},
              // When the program ends, a running copy stops before its next file (ABORT) and a
              // timed collection at its next pass (a tick).
              {abort_handler(), tick_handler()}) {
  const std::string abort = abort_handler();
  const std::string exit = exit_handler();
  const std::string tick = tick_handler();
  connect(&window_, &MainWindow::handler_requested, this, [this, abort, exit](const QString& handler) {
    const std::string name = handler.toStdString();
    if (name == abort) {
      worker_.post_interrupt(name, false);
    } else if (name == exit) {
      window_.show_stopping();  // seen at once; EXIT itself waits for the operation's next pause
      worker_.post_interrupt(name, true);
    } else if (is_ident_handler(name)) {
      worker_.post_task([this, name](Session& s) {
        s.dispatch(name);
        tell_failed_ident(s);
      });
    } else {
      worker_.post(name);
    }
  });
  // Return on the recorder list opens the focused directory as two clicks do, or as one when an
  // earlier click has already armed it: a second click only when this one armed it.
  connect(&window_, &MainWindow::open_requested, this, [this] {
    worker_.post_task([](Session& s) {
      s.dispatch(ctl::ListBox1Click);
      if (s.state().nav.Dir_click == 2) s.dispatch(ctl::ListBox1Click);
    });
  });
  // The Delete key is easily pressed by mistake, so it asks first (No unless chosen); the DEL
  // button itself deletes at once, as it always has.
  connect(&window_, &MainWindow::delete_requested, this, [this, del = delete_handler()] {
    worker_.post_task([del](Session& s) {
      const int n = selected_count(s.form(), ctl::ListBox1);
      if (n > 0 && s.ui().ask_yes_no(delete_question(n), "DEL")) s.dispatch(del);
    });
  });
  // Closing the window is EXIT: a question that is showing gets its safe answer, and EXIT runs at
  // the running operation's next pause (or at once), closing the files and the device.
  connect(&window_, &MainWindow::closing, this, [this, exit] {
    gui_call_.close();
    worker_.post_interrupt(exit, true);
  });
  connect(&timer1_, &Timer1::tick, this, [this, tick](quint64 count) {
    worker_.post_interrupt(tick, true, [count](Session& s) { return s.form().timer_restarts() == count; });
  });
  worker_.start();
}

App::~App() {
  // The GUI side lets go of the model first, then the worker's dialogs are answered at once, and
  // the worker ends the Session (closing its files and the device) on its own thread.
  window_.detach();
  watcher_.reset();
  gui_call_.close();
  worker_.shutdown();
}

// Ident is where a person turns after a lost link: when it fails, it says why once more, as the
// start-up did (no recorder at the device), or that the recorder does not answer.
void App::tell_failed_ident(Session& s) {
  if (s.ident().report().ok) return;
  if (s.state().link.Link_ok == 0) {
    const QString why = QString::fromStdString(s.link().failure().text());
    post([this, why] { emit recorder_missing(why); });
  } else {
    ui_.show_text(link_lost_text(link_gone_reason(s)));
  }
}

void App::post(std::function<void()> fn) { QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection); }

void App::on_ready(Session& session) {
  FormModel& form = session.form();
  watcher_ = std::make_unique<FormWatcher>(form);
  connect(watcher_.get(), &FormWatcher::changed, &window_, &MainWindow::refresh);
  connect(watcher_.get(), &FormWatcher::changed, this, [this, &form](const QString& control) {
    if (control == "Timer1") timer1_.follow(form);
  });
  window_.attach(form);
  timer1_.follow(form);
  started_ = true;
  emit started();
}

}  // namespace vem::gui
