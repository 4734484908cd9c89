// The size dialog TForm3: its window, the steps of "+" and "-", and the modal results.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <thread>

#include "support/scripted_ui.h"
#include "model/state.h"
#include "disk/size_dialog.h"
#include "gui/gui_call.h"
#include "gui/qt_ui.h"
#include "gui/size_dialog_window.h"
#include "gui_test_support.h"

using namespace vem;
using namespace vem::gui;
using vem::gui::test::answer_modal;

namespace {

// Looks the control up by its Qt object name. findChild gives null when no child has that name,
// and the tests use the result unchecked, so the window must keep the names Button1 to Button4 and
// Label1.
QPushButton* button(QWidget* dialog, const char* name) { return dialog->findChild<QPushButton*>(name); }
QString label(QWidget* dialog) { return dialog->findChild<QLabel*>("Label1")->text(); }

}  // namespace

// The tests share one drive. A SizeDialog built on it writes each step straight to Part_secs, so
// the tests read the outcome there.
class SizeDialogWindowTest : public QObject {
  Q_OBJECT

  DriveState drive;

 private slots:
  // Qt Test runs init before each test and each data row, which undoes the steps of the one
  // before. Size and maximum are equal, so a dialog opens at its upper limit.
  void init() { drive.Part_secs = drive.Part_secs_max = 80000; }

  void the_window_has_its_caption_size_and_controls() {
    SizeDialogWindow window;
    QCOMPARE(window.windowTitle(), QString("Form3"));
    QCOMPARE(window.size(), QSize(348, 135));
    QCOMPARE(window.findChild<QLabel*>("Label1")->font().pixelSize(), 21);
    QCOMPARE(button(&window, "Button1")->text(), QString("FORMATOWANIE !"));
    QCOMPARE(button(&window, "Button2")->text(), QString("STOP"));
    QCOMPARE(button(&window, "Button3")->text(), QString("+"));
    QCOMPARE(button(&window, "Button4")->text(), QString("-"));
    QCOMPARE(button(&window, "Button1")->nextInFocusChain(), button(&window, "Button2"));
  }

  void steps_the_size_and_accepts_it() {
    SizeDialogWindow window;
    SizeDialog dialog(drive);
    QStringList shown;
    // The answer is set up before show_for, which returns only once the dialog has ended.
    auto answer = answer_modal([&](QWidget* w) {
      shown << label(w);
      QTest::mouseClick(button(w, "Button3"), Qt::LeftButton);  // already the largest: no change
      shown << label(w);
      QTest::mouseClick(button(w, "Button4"), Qt::LeftButton);
      QTest::mouseClick(button(w, "Button4"), Qt::LeftButton);
      shown << label(w);
      QTest::mouseClick(button(w, "Button1"), Qt::LeftButton);
    });
    QCOMPARE(window.show_for(dialog), 6);
    // The label counts whole MB of 512-byte sectors, rounded down: 80000 sectors are 39.06 MB, and
    // two steps of 10000 leave 60000, or 29.3 MB.
    QCOMPARE(shown, QStringList({"39MB Formatowac ?", "39MB Formatowac ?", "29MB Formatowac ?"}));
    QCOMPARE(drive.Part_secs, 60000u);
  }

  void stop_and_closing_give_their_results() {
    SizeDialogWindow window;
    SizeDialog dialog(drive);
    auto answer = answer_modal([](QWidget* w) { QTest::mouseClick(button(w, "Button2"), Qt::LeftButton); });
    QCOMPARE(window.show_for(dialog), 7);
    answer = answer_modal([](QWidget* w) { w->close(); });
    QCOMPARE(window.show_for(dialog), SizeDialogWindow::kClosed);
    answer = answer_modal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    QCOMPARE(window.show_for(dialog), SizeDialogWindow::kClosed);
  }

  // Return and Space without a choice stop, Escape closes: only FORMATOWANIE ! itself goes on.
  void a_key_without_a_choice_does_not_accept() {
    QFETCH(int, key);
    QFETCH(int, result);
    SizeDialogWindow window;
    SizeDialog dialog(drive);
    auto answer = answer_modal([&](QWidget* w) {
      // QTest::keyClick delivers to exactly the widget it is given, so the key goes to the control
      // with the focus, as a real one would. With no focus the window itself takes it.
      QWidget* focused = w->focusWidget();
      QTest::keyClick(focused ? focused : w, static_cast<Qt::Key>(key));
    });
    QCOMPARE(window.show_for(dialog), result);
  }
  void a_key_without_a_choice_does_not_accept_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    // The int casts match the columns' declared type, which QFETCH also asks for.
    QTest::newRow("Return") << int(Qt::Key_Return) << int(SizeDialog::kStop);
    QTest::newRow("Enter") << int(Qt::Key_Enter) << int(SizeDialog::kStop);
    QTest::newRow("Space") << int(Qt::Key_Space) << int(SizeDialog::kStop);
    QTest::newRow("Escape") << int(Qt::Key_Escape) << SizeDialogWindow::kClosed;
  }

  void each_showing_starts_from_the_size_offered() {
    SizeDialogWindow window;
    SizeDialog dialog(drive);
    auto answer = answer_modal([](QWidget* w) {
      QTest::mouseClick(button(w, "Button4"), Qt::LeftButton);
      QTest::mouseClick(button(w, "Button2"), Qt::LeftButton);
    });
    QCOMPARE(window.show_for(dialog), 7);
    // STOP does not take the step back: the drive keeps the 70000 that "-" left.
    QCOMPARE(drive.Part_secs, 70000u);
    // The same window and dialog are shown again with a new size. A label left from the first
    // showing would read 34MB (70000 sectors), not 39MB.
    drive.Part_secs = drive.Part_secs_max = 80001;
    QString shown;
    answer = answer_modal([&](QWidget* w) {
      shown = label(w);
      QTest::mouseClick(button(w, "Button1"), Qt::LeftButton);
    });
    QCOMPARE(window.show_for(dialog), 6);
    QCOMPARE(shown, QString("39MB Formatowac ?"));
  }

  void the_ui_shows_it_for_the_worker() {
    SizeDialogWindow window;
    GuiCall gui;
    QtUi ui(gui, nullptr, window, {});
    SizeDialog dialog(drive);
    auto answer = answer_modal([](QWidget* w) {
      QCOMPARE(w->windowTitle(), QString("Form3"));
      QTest::mouseClick(button(w, "Button4"), Qt::LeftButton);
      QTest::mouseClick(button(w, "Button1"), Qt::LeftButton);
    });
    // Zero means that no result has come yet. It is atomic because the worker writes it while this
    // thread polls.
    std::atomic<int> result{0};
    std::thread worker([&] { result = ui.show_size_dialog(dialog); });
    // Waiting this way keeps the GUI thread's events running, which the dialog needs; joining the
    // worker first would block them.
    const bool answered = QTest::qWaitFor([&] { return result != 0; }, test::kWaitMs);
    gui.close();
    worker.join();
    // Checked only after the join, because a failing QVERIFY returns at once and destroying a
    // thread that is still joinable ends the program.
    QVERIFY(answered);
    QCOMPARE(result.load(), 6);
    QCOMPARE(drive.Part_secs, 70000u);
  }
};

QTEST_MAIN(SizeDialogWindowTest)
#include "size_dialog_window_test.moc"
