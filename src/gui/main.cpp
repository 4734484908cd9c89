// vemlink: the window of the recorder's PC link.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "backends/make_driver.h"
#include "link/driver.h"
#include "gui/app.h"
#include "gui/options.h"

namespace {

// Start-up failures end the program after a message box, as the window would show them.
int fail(const QString& why) {
  QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const vem::gui::Options options = vem::gui::parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (options.help) {
    std::fputs(vem::gui::help_text().c_str(), stdout);
    return 0;
  }
  if (!options.error.empty()) {
    std::fprintf(stderr, "vemlink: %s\n%s", options.error.c_str(), vem::gui::help_text().c_str());
    return 2;
  }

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
    app.window().show();
    const int code = QApplication::exec();
    return failed ? failed : code;
  } catch (const std::exception& e) {
    return fail(QString::fromStdString(e.what()));
  } catch (...) {
    return fail(QString());
  }
}
