// vemlink: the window of the recorder's PC link.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "backends/make_driver.h"
#include "link/driver.h"
#include "gui/app.h"
#include "gui/options.h"
#include "gui/start_messages.h"

namespace {

// Start-up failures end the program after a message box, as the window would show them.
int fail(const QString& why) {
  QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), why);
  return 1;
}

// Qt ends the process when its platform cannot start (a display that does not answer): say what
// to do instead, and end with a failure rather than an abort.
QtMessageHandler qt_handler = nullptr;
void on_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (qt_handler) qt_handler(type, context, text);
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "vemlink: %s", vem::gui::no_display_text("the window system did not start").c_str());
    std::_Exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const vem::gui::Options options = vem::gui::parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (options.help) {
    std::fputs(vem::gui::help_text().c_str(), stdout);
    return 0;
  }
  if (!options.error.empty()) {
    std::fprintf(stderr, "vemlink: %s\nTry 'vemlink --help' for more information.\n", options.error.c_str());
    return 2;
  }
  if (options.version) {
    std::puts("vemlink " VEM_VERSION);
    return 0;
  }
  if (!options.platform_given && vem::gui::no_display_named()) {
    std::fprintf(stderr, "vemlink: %s",
                 vem::gui::no_display_text("neither DISPLAY nor WAYLAND_DISPLAY is set").c_str());
    return 1;
  }

  qt_handler = qInstallMessageHandler(on_qt_message);
  QApplication qapp(argc, argv);
  QApplication::setApplicationName("vemlink");
  vem::gui::prepare_application(qapp);
  try {
    const std::string spec = vem::resolve_device_spec(options.device);
    vem::gui::App app([spec] { return vem::make_driver(spec); });
    QObject::connect(&app, &vem::gui::App::quit_requested, &qapp, [](int code) { QCoreApplication::exit(code); });
    int failed = 0;
    QObject::connect(&app, &vem::gui::App::start_failed, &qapp, [&failed](const QString& why) {
      failed = fail(why);
      QCoreApplication::exit(failed);
    });
    // Without a recorder the window still opens, and says why and what to do.
    QObject::connect(&app, &vem::gui::App::recorder_missing, &qapp, [&app, spec](const QString& why) {
      QMessageBox::warning(&app.window(), QApplication::applicationDisplayName(),
                           vem::gui::no_recorder_text(spec, why.toStdString()));
    });
    app.window().show();
    const int code = QApplication::exec();
    return failed ? failed : code;
  } catch (const std::exception& e) {
    return fail(QString::fromStdString(e.what()));
  } catch (...) {
    return fail(QString());
  }
}
