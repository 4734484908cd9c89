// The window under a real X server, with keys a person presses: each goes through the X server
// (xdotool) to whichever window has the input focus, as it does on a desktop. The questions that
// come before a change to the card must let Return and Escape through without changing it.

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <string>

#include "backends/make_driver.h"
#include "gui/app.h"
#include "gui/widgets.h"
#include "gui_test_support.h"

using namespace vem;
using namespace vem::gui;

namespace {

// The image's bytes, in short.
QByteArray digest_of(const std::string& path) {
  QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return {};
  return hash.result();
}

// Gives the window the X input focus and presses the key there. The X server queues the key for
// the window, which takes it once this returns to the event loop.
bool press_key(QWidget* window, const char* key) {
  QProcess xdotool;
  xdotool.start("xdotool", {"windowfocus", QString::number(window->winId()), "key", key});
  return xdotool.waitForFinished(test::kWaitMs) && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

// What a question showed, and whether the key reached the X server.
struct Asked {
  QString text;
  bool pressed = false;
};

// Presses the key on the next question once it shows (inside its own event loop).
std::unique_ptr<test::ModalAnswer> key_on_question(const char* key, Asked& asked) {
  return test::answer_modal([key, &asked](QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) asked.text = box->text();
    asked.pressed = press_key(w, key);
  });
}

}  // namespace

class WindowKeysTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<App> app;
  std::string card;

  template <typename W>
  W* widget(std::string_view name) {
    return qobject_cast<W*>(app->window().control(name));
  }
  ListBox* recorder_list() { return widget<ListBox>("ListBox1"); }

  // The demo card, identified: its root listed.
  bool start_demo() {
    const std::string demo = QFile::encodeName(dir->filePath("demo")).toStdString();
    if (std::system((std::string(VEM_BIN_DIR) + "/vemctl demo '" + demo + "' >/dev/null").c_str()) != 0) return false;
    card = demo + "/card.img";
    const std::string device = "emu:" + card + "," + demo + "/disk.img";
    app = std::make_unique<App>([device] { return make_driver(device); });
    app->window().show();
    if (!QTest::qWaitFor([&] { return app->started_up(); }, test::kWaitMs) || !QTest::qWaitForWindowExposed(&app->window()))
      return false;
    QTest::mouseClick(widget<QPushButton>("Button18"), Qt::LeftButton);
    return QTest::qWaitFor([&] { return recorder_list()->count() == 6; }, test::kWaitMs);
  }

  // Waits until the worker has done all it was given and the window takes clicks again.
  bool idle() { return test::settle(*app) && QTest::qWaitFor([&] { return !recorder_list()->frozen(); }, test::kWaitMs); }

 private slots:
  void initTestCase() { prepare_application(*qApp); }
  void init() { dir = std::make_unique<QTemporaryDir>(); }
  void cleanup() {
    app.reset();
    dir.reset();
  }

  void quick_format_then_return_leaves_the_card_as_it_was() {
    QVERIFY(start_demo());
    QVERIFY(idle());
    const QByteArray before = digest_of(card);
    QVERIFY(!before.isEmpty());
    Asked asked;
    auto answer = key_on_question("Return", asked);
    QTest::mouseClick(widget<QPushButton>("Button26"), Qt::LeftButton);
    QVERIFY(idle());
    QCOMPARE(asked.text, QString("Zformatowc ?"));
    QVERIFY(asked.pressed);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(recorder_list()->count(), 6);
    QCOMPARE(digest_of(card), before);
  }

  void delete_then_escape_keeps_the_file() {
    QVERIFY(start_demo());
    ListBox* list = recorder_list();
    const QString file = QString::fromUtf8("Nagranie 1 - A 440 Hz.wav / 88k");
    const auto found = list->findItems(file, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    QVERIFY(idle());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
    QVERIFY(idle());
    const QByteArray before = digest_of(card);
    QVERIFY(!before.isEmpty());
    list->setFocus(Qt::OtherFocusReason);
    Asked asked;
    auto answer = key_on_question("Escape", asked);
    QVERIFY(press_key(&app->window(), "Delete"));
    QVERIFY(QTest::qWaitFor([&] { return asked.pressed; }, test::kWaitMs));
    QVERIFY(idle());
    QCOMPARE(asked.text, QString::fromUtf8("Usunąć 1 pozycję?"));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(list->findItems(file, Qt::MatchExactly).size(), 1);
    QCOMPARE(digest_of(card), before);
  }
};

QTEST_MAIN(WindowKeysTest)
#include "window_keys_test.moc"
