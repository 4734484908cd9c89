// The Qt Ui called from a worker thread, as the core calls it: each box or dialog is shown on the
// GUI thread with the request's texts (Polish letters as they are), and its answer goes back.

#include <QAbstractButton>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "base/cp1250.h"
#include "gui/gui_call.h"
#include "gui/qt_ui.h"
#include "gui/size_dialog_window.h"
#include "gui_test_support.h"

using namespace vem;
using namespace vem::gui;
using vem::gui::test::answer_modal;

namespace {

// What a person saw in a message box.
struct Seen {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  Qt::TextFormat format = Qt::AutoText;
  // True when the box had a parent widget, so one value tells a box tied to the main window from
  // one that stands alone.
  bool owned = false;
  QList<QMessageBox::StandardButton> buttons;
};

// Runs on the GUI thread while the box is modal. QVERIFY returns only from this helper, so a modal
// that is no message box is neither recorded nor clicked here.
void press(QWidget* modal, QMessageBox::StandardButton which, Seen* seen) {
  auto* box = qobject_cast<QMessageBox*>(modal);
  QVERIFY(box);
  seen->title = box->windowTitle();
  seen->text = box->text();
  seen->icon = box->icon();
  seen->format = box->textFormat();
  seen->owned = box->parentWidget() != nullptr;
  // Maps each button back to its enumerator, so a test can compare the set offered without looking
  // at captions.
  for (QAbstractButton* b : box->buttons()) seen->buttons << box->standardButton(b);
  // The click comes last because it ends the box: everything in seen has to be copied out before
  // it.
  QTest::mouseClick(box->button(which), Qt::LeftButton);
}

// A key pressed on a dialog as a person presses it: it goes to the focused control, which
// passes on what it does not take (Return and Escape) to the dialog.
void press_key(QWidget* modal, Qt::Key key) {
  QWidget* focused = modal->focusWidget();
  QTest::keyClick(focused ? focused : modal, key);
}

}  // namespace

class QtUiTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QWidget> owner;
  // Also a Qt child of owner, so it must be destroyed first; an owner deleted earlier would delete
  // it too, and this pointer would then delete it a second time.
  std::unique_ptr<SizeDialogWindow> size_dialog;
  std::unique_ptr<GuiCall> gui;
  std::unique_ptr<QtUi> ui;

  // Runs call on a thread of its own, as the worker would, while this thread shows the dialogs.
  template <typename R>
  R from_worker(std::function<R(Ui&)> call) {
    // The async policy forces a real second thread. A deferred call would never become ready in
    // the poll below. The references captured here stay valid because get() below waits for the
    // thread before this function returns.
    auto result = std::async(std::launch::async, [&] { return call(*ui); });
    // Polls with a zero timeout, so this thread keeps handling events between looks. Blocking in
    // get() at once would deadlock: the worker waits for a dialog that only this thread can show.
    const bool done = QTest::qWaitFor([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                      test::kWaitMs);
    if (!done) {
      gui->close();  // answers the worker, so the test can end
      QTest::qFail("the call was not answered", __FILE__, __LINE__);
    }
    // Reached after a timeout as well, since qFail only records the failure and does not return
    // from here.
    return result.get();
  }

 private slots:
  void init() {
    owner = std::make_unique<QWidget>();
    size_dialog = std::make_unique<SizeDialogWindow>(owner.get());
    gui = std::make_unique<GuiCall>();
    ui = std::make_unique<QtUi>(*gui, owner.get(), *size_dialog, QtUi::Hooks{});
  }
  void cleanup() {
    // Closed while every object still exists; the rest then goes in the reverse of the order
    // init() made it, the users before what they use.
    gui->close();
    ui.reset();
    gui.reset();
    size_dialog.reset();
    owner.reset();
  }

  void a_message_shows_its_text_with_ok() {
    Seen seen;
    // Set up before the call, because from_worker returns only once the box has been answered.
    auto answer = answer_modal([&](QWidget* w) { press(w, QMessageBox::Ok, &seen); });
    from_worker<bool>([](Ui& u) {
      u.message(w1250("49152 B wysłano"));
      return true;
    });
    QCOMPARE(seen.text, QString("49152 B wysłano"));
    QCOMPARE(seen.buttons, QList<QMessageBox::StandardButton>({QMessageBox::Ok}));
    QVERIFY(seen.owned);
  }

  void a_name_from_the_card_in_a_message_is_shown_as_plain_text() {
    Seen seen;
    auto answer = answer_modal([&](QWidget* w) { press(w, QMessageBox::Ok, &seen); });
    from_worker<bool>([](Ui& u) {
      // ESC (0x1b) should come out as its picture U+241B, which is 0x2400 + 0x1b, while the
      // newline stays a line break in a message.
      u.message("<b>\x1b[2J</b> istnieje !\nnext line");
      return true;
    });
    QCOMPARE(seen.text, QString::fromUtf8("<b>\u241b[2J</b> istnieje !\nnext line"));
    // The text alone proves too little: text() returns the same string in any format, but with
    // AutoText the box could render "<b>" as markup.
    QCOMPARE(seen.format, Qt::PlainText);
  }

  void a_yes_no_question_has_its_title_and_answer() {
    for (auto [button, expected] : {std::pair{QMessageBox::Yes, true}, std::pair{QMessageBox::No, false}}) {
      Seen seen;
      // The init capture copies the button, since a structured binding cannot be captured directly
      // before C++20.
      auto answer = answer_modal([&, b = button](QWidget* w) { press(w, b, &seen); });
      const bool yes = from_worker<bool>(
          [](Ui& u) { return u.ask_yes_no(w1250("Opróżnic bufor odczytu ?"), "Zerowanie bufora odczytu"); });
      QCOMPARE(yes, expected);
      QCOMPARE(seen.text, QString("Opróżnic bufor odczytu ?"));
      QCOMPARE(seen.title, QString("Zerowanie bufora odczytu"));
      QCOMPARE(seen.buttons.size(), 2);
      QVERIFY(seen.owned);
    }
  }

  // Unlike ask_yes_no, this question has no parent widget and carries the question icon; the last
  // check in the loop pins the missing parent.
  void a_yes_no_cancel_question_stands_on_its_own() {
    const std::pair<QMessageBox::StandardButton, Answer> cases[] = {
        {QMessageBox::Yes, Answer::yes}, {QMessageBox::No, Answer::no}, {QMessageBox::Cancel, Answer::cancel}};
    for (auto [button, expected] : cases) {
      Seen seen;
      auto answer = answer_modal([&, b = button](QWidget* w) { press(w, b, &seen); });
      const Answer a = from_worker<Answer>([](Ui& u) { return u.ask_yes_no_cancel(w1250("NADPISAĆ ?"), w1250("Plik już jest")); });
      QCOMPARE(a, expected);
      QCOMPARE(seen.text, QString("NADPISAĆ ?"));
      QCOMPARE(seen.title, QString("Plik już jest"));
      QCOMPARE(seen.icon, QMessageBox::Question);
      QVERIFY(!seen.owned);
    }
  }

  // Every question asks before the card, the disk or a PC file is changed: a key that makes no
  // choice (Return, Enter, Space on the focused button, Escape) never answers Yes.
  void a_key_without_a_choice_never_answers_yes() {
    QFETCH(int, key);
    QFETCH(bool, three_buttons);
    auto answer = answer_modal([&](QWidget* w) { press_key(w, static_cast<Qt::Key>(key)); });
    const bool yes = from_worker<bool>([&](Ui& u) {
      return three_buttons ? u.ask_yes_no_cancel(w1250("Zbiór istnieje, NADPISAĆ ?"), "Overwrite") == Answer::yes
                           : u.ask_yes_no("Zformatowc ?", "FORMATOWANIE");
    });
    QVERIFY(!yes);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);  // the key closed the box
  }
  void a_key_without_a_choice_never_answers_yes_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("three_buttons");
    const std::pair<const char*, Qt::Key> keys[] = {
        {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}, {"Space", Qt::Key_Space}, {"Escape", Qt::Key_Escape}};
    for (auto [name, key] : keys) {
      QTest::addRow("Yes/No, %s", name) << int(key) << false;
      QTest::addRow("Yes/No/Cancel, %s", name) << int(key) << true;
    }
  }

  void the_open_dialog_takes_several_files() {
    QTemporaryDir dir;
    // encodeName gives the file-system bytes std::ofstream needs. The stream is a temporary, so
    // each file is written and closed before the dialog looks for it.
    for (const char* name : {"a.wav", "żaba.pcm"}) std::ofstream(QFile::encodeName(dir.filePath(name)).toStdString()) << "x";
    QString title;
    QFileDialog::FileMode mode{};
    auto answer = answer_modal([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      QVERIFY(d);
      title = d->windowTitle();
      mode = d->fileMode();
      d->setDirectory(dir.path());
      // The folder is set first, as bare names are looked up in it. Several names are passed in
      // the form the name field itself uses: each in quotes, with a space between.
      d->selectFile("\"a.wav\" \"żaba.pcm\"");
      // QFileDialog makes accept() protected, while QDialog has it public. The call through the
      // base is virtual, so the file dialog's own checks still run.
      static_cast<QDialog*>(d)->accept();
    });
    const auto chosen = from_worker<std::vector<std::string>>([](Ui& u) { return u.open_files({"Otwieranie", true}); });
    QCOMPARE(title, QString("Otwieranie"));
    QCOMPARE(mode, QFileDialog::ExistingFiles);
    QCOMPARE(chosen.size(), std::size_t{2});
    QCOMPARE(QString::fromStdString(chosen[0]), dir.filePath("a.wav"));
    // The chosen paths come back as file-system bytes, so decodeName undoes what encodeName did.
    QCOMPARE(QFile::decodeName(QByteArray::fromStdString(chosen[1])), dir.filePath("żaba.pcm"));
  }

  // A name typed into a folder is taken as it is, whether the folder is empty or holds other
  // files: no "File not found", and nothing is made by choosing it.
  void the_open_dialog_takes_a_name_that_does_not_exist_yet() {
    // Qt Test runs this once for each row of the matching _data function, with init() and
    // cleanup() around each row.
    QFETCH(bool, empty);
    QTemporaryDir dir;
    if (!empty) std::ofstream(QFile::encodeName(dir.filePath("stary.wav")).toStdString()) << "x";
    bool refused = false;
    auto answer = answer_modal([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      QVERIFY(d);
      d->setDirectory(dir.path());
      // The object name of the line edit in Qt's own file dialog; a native dialog has no such
      // child to find.
      auto* name = d->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(name);
      name->setFocus();
      name->insert("żółw.pcm");  // as typed (keyClicks takes only ASCII)
      // A refusal shows a box over the dialog, which stays: both are closed, so the test ends.
      QTimer::singleShot(1000, d, [&refused] {
        // The timer has to be started before Return is pressed: a refusal box runs its own event
        // loop inside that key press, and only a timer can reach it there. With the dialog as
        // context, the timer does nothing once the dialog is destroyed.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          refused = true;
          box->close();
        }
      });
      QTest::keyClick(name, Qt::Key_Return);
      // Still visible means the name was not accepted. Rejecting ends the modal loop, and the test
      // then fails on its checks instead of hanging.
      if (d->isVisible()) d->reject();
    });
    const auto chosen = from_worker<std::vector<std::string>>([](Ui& u) { return u.open_files({"Otwieranie", true}); });
    QVERIFY(!refused);
    QCOMPARE(chosen.size(), std::size_t{1});
    QCOMPARE(QFile::decodeName(QByteArray::fromStdString(chosen[0])), dir.filePath("żółw.pcm"));
    QVERIFY(!QFileInfo::exists(dir.filePath("żółw.pcm")));
  }
  void the_open_dialog_takes_a_name_that_does_not_exist_yet_data() {
    QTest::addColumn<bool>("empty");
    QTest::newRow("empty folder") << true;
    QTest::newRow("folder with a file") << false;
  }

  void a_cancelled_open_dialog_gives_nothing() {
    auto answer = answer_modal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    QVERIFY(from_worker<std::vector<std::string>>([](Ui& u) { return u.open_files({"Otwieranie", true}); }).empty());
  }

  void the_save_dialog_has_its_title_and_preset() {
    QTemporaryDir dir;
    const std::string preset = QFile::encodeName(dir.filePath("nagranie.wav")).toStdString();
    QString title, preset_shown;
    auto answer = answer_modal([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      QVERIFY(d);
      title = d->windowTitle();
      // The field shows only the file name, although the preset is a full path; the folder part
      // sets where the dialog starts.
      preset_shown = d->findChild<QLineEdit*>("fileNameEdit")->text();
      static_cast<QDialog*>(d)->accept();
    });
    const auto path = from_worker<std::optional<std::string>>([&](Ui& u) { return u.save_file({"ZAPIS", preset}); });
    QCOMPARE(title, QString("ZAPIS"));
    QCOMPARE(preset_shown, QString("nagranie.wav"));
    QVERIFY(path.has_value());
    // Accepted untouched, the preset has to come back byte for byte, folder included.
    QCOMPARE(*path, preset);
  }

  // Without a PC folder the save dialog starts in the home folder, then in the folder of the
  // last save; a preset with a folder starts in that folder.
  void the_save_dialog_starts_in_the_last_folder_used_else_home() {
    QTemporaryDir first, second;
    QVERIFY(first.isValid() && second.isValid());
    struct Step {
      std::string preset;
      QString starts_in, saved_in;  // the dialog's folder when shown; where it is accepted
    };
    // The steps depend on their order, as one Ui serves them all. The third starts in second
    // because the step before saved there; the fourth has a folder in its preset, which wins over
    // second; the fifth starts in first because the fourth saved there.
    const Step steps[] = {
        {"a.wav", QDir::homePath(), first.path()},
        {"b.wav", first.path(), second.path()},
        {"", second.path(), second.path()},
        {QFile::encodeName(first.path()).toStdString() + "/c.wav", first.path(), first.path()},
        {"d.wav", first.path(), first.path()},
    };
    for (const Step& step : steps) {
      QString shown_dir;
      auto answer = answer_modal([&](QWidget* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        QVERIFY(dialog);
        // Read before setDirectory below replaces it.
        shown_dir = dialog->directory().absolutePath();
        dialog->setDirectory(step.saved_in);
        dialog->selectFile(step.saved_in + "/chosen.wav");
        static_cast<QDialog*>(dialog)->accept();
      });
      const auto path = from_worker<std::optional<std::string>>([&](Ui& u) { return u.save_file({"ZAPIS", step.preset}); });
      QCOMPARE(shown_dir, QDir(step.starts_in).absolutePath());
      QVERIFY(path.has_value());
    }
  }

  void once_closed_every_question_gets_its_safe_answer_at_once() {
    gui->close();
    QVERIFY(!from_worker<bool>([](Ui& u) { return u.ask_yes_no("?", "?"); }));
    // Cancel is the answer here, not no, so a caller can tell that nothing was decided.
    QCOMPARE(from_worker<Answer>([](Ui& u) { return u.ask_yes_no_cancel("?", "?"); }), Answer::cancel);
    QVERIFY(!from_worker<std::optional<std::string>>([](Ui& u) { return u.save_file({"ZAPIS", ""}); }));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
  }

  void closing_answers_a_question_that_is_showing() {
    // yes starts as true, so the false expected at the end can only come from the call.
    std::atomic<bool> answered{false}, yes{true};
    // A plain thread instead of from_worker, because the answer must be seen arriving inside the
    // handler, while the box is still up.
    std::thread worker([&] {
      yes = ui->ask_yes_no("?", "?");
      // Stored after yes, so whoever sees answered set also sees the final yes.
      answered = true;
    });
    bool shown = false, answered_while_shown = false;
    auto answer = answer_modal([&](QWidget* box) {
      shown = true;
      gui->close();  // the window goes while the box is up
      // Waits in an event loop nested in the box's own. The box is closed only afterwards, so an
      // answer that arrives here came from gui->close().
      answered_while_shown = QTest::qWaitFor([&] { return answered.load(); }, test::kWaitMs);
      box->close();
    });
    const bool done = QTest::qWaitFor([&] { return answered.load(); }, test::kWaitMs);
    // Closed again in case the handler never ran; otherwise a worker still waiting would block
    // join() for good.
    gui->close();
    worker.join();
    // The checks wait until after join(): a failing QVERIFY returns at once, and destroying a
    // thread that is still joinable terminates the program.
    QVERIFY(done);
    QVERIFY(shown);
    QVERIFY(answered_while_shown);
    QVERIFY(!yes);
  }
};

QTEST_MAIN(QtUiTest)
#include "qt_ui_test.moc"
