// The main window on its own Form model: the controls the table describes, and the model
// mirrored both ways (what the core writes shows; what a person does reaches the model and asks
// for the handler the table names).

#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <thread>

#include "base/cp1250.h"
#include "model/form_model.h"
#include "gui/app.h"
#include "gui/form_watcher.h"
#include "gui/main_window.h"

using namespace vem;
using namespace vem::gui;

namespace {

QString utf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Whether every character of the font is as wide as every other, judged by the glyphs (some
// fixed-pitch families do not say that they are).
bool fixed_pitch(const QFont& font) {
  const QFontMetrics m(font);
  const int width = m.horizontalAdvance(QChar('i'));
  for (QChar c : QString("W.mł_Ż0"))
    if (m.horizontalAdvance(c) != width) return false;
  return width > 0;
}

QStringList requested(const QSignalSpy& spy) {
  QStringList names;
  for (const auto& args : spy) names << args.at(0).toString();
  return names;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<FormModel> form;
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<FormWatcher> watcher;

  template <typename W>
  W* widget(std::string_view name) {
    auto* w = qobject_cast<W*>(window->control(name));
    if (!w) qWarning("no widget %s of that kind", std::string(name).c_str());
    return w;
  }

 private slots:
  void initTestCase() { prepare_application(*qApp); }

  void init() {
    form = std::make_unique<FormModel>();
    window = std::make_unique<MainWindow>();
    watcher = std::make_unique<FormWatcher>(*form);
    connect(watcher.get(), &FormWatcher::changed, window.get(), &MainWindow::refresh);
    window->attach(*form);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }

  void cleanup() {
    watcher.reset();
    window.reset();
    form.reset();
  }

  void window_has_its_caption_and_size() {
    QCOMPARE(window->windowTitle(), QString("Sonvel VEM-001 - Magnetofon cyfrowy"));
    QCOMPARE(window->size(), QSize(954, 642));
  }

  void the_window_cannot_be_shrunk_over_its_controls_nor_grown() {
    for (QSize asked : {QSize(600, 400), QSize(1200, 900)}) {
      window->resize(asked);
      QCOMPARE(window->size(), QSize(954, 642));
    }
    QCOMPARE(window->minimumSize(), QSize(954, 642));
    QCOMPARE(window->maximumSize(), QSize(954, 642));
  }

  // On a screen too small for its designed place the window is moved so that it is seen whole
  // along each side the screen can hold, and from its top left corner along the others. (The
  // offscreen screen is 800 x 800: wide enough for none, tall enough to move nothing.)
  void the_window_is_moved_onto_the_screen() {
    const QRect avail = window->screen()->availableGeometry();
    QTRY_VERIFY(avail.contains(window->frameGeometry().topLeft()));
    const QRect frame = window->frameGeometry();
    if (frame.width() <= avail.width()) QVERIFY(frame.right() <= avail.right());
    if (frame.height() <= avail.height()) QVERIFY(frame.bottom() <= avail.bottom());
    if (frame.width() > avail.width()) QVERIFY(frame.left() < 134);  // moved from its designed place
  }

  // The window's proportional font and the lists' fixed-pitch one are the families fontconfig
  // chooses for the generic names, and both have every Polish letter.
  void the_fonts_are_fontconfigs_choice_with_the_polish_letters() {
    const std::pair<QFont, const char*> fonts[] = {{window->font(), "sans-serif"},
                                                   {widget<QListWidget>("ListBox1")->font(), "monospace"}};
    for (const auto& [font, generic] : fonts) {
      QProcess fc;
      fc.start("fc-match", {"-f", "%{family[0]}", generic});
      QVERIFY(fc.waitForFinished());
      const QString chosen = QString::fromUtf8(fc.readAllStandardOutput());
      QVERIFY(!chosen.isEmpty());
      QCOMPARE(QFontInfo(font).family(), chosen);
      const QFontMetrics metrics(font);
      for (QChar letter : QString("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ")) QVERIFY2(metrics.inFont(letter), qPrintable(chosen + ": " + letter));
    }
    QVERIFY(fixed_pitch(widget<QListWidget>("ListBox1")->font()));
    QVERIFY(fixed_pitch(widget<QListWidget>("ListBox2")->font()));
    QVERIFY(!fixed_pitch(window->font()));
  }

  void every_control_of_the_table_is_at_its_place_with_its_text() {
    int widgets = 0;
    for (const ControlSpec& spec : control_table()) {
      QWidget* w = window->control(spec.name);
      const bool has_widget = spec.kind != Kind::open_dialog && spec.kind != Kind::save_dialog && spec.kind != Kind::timer;
      QCOMPARE(w != nullptr, has_widget);
      if (!w) continue;
      ++widgets;
      QVERIFY2(w->isVisible(), spec.name.data());
      QVERIFY2(w->isEnabled(), spec.name.data());
      const Place& p = spec.place;
      if (spec.kind == Kind::label) {
        auto* label = qobject_cast<QLabel*>(w);
        QVERIFY(label);
        QCOMPARE(label->text(), utf8(spec.caption));
        QCOMPARE(w->pos(), QPoint(p.left, p.top));  // a label sizes itself from its left and top
        QVERIFY(w->width() > 0 && w->height() > 0);
        QVERIFY2(w->width() >= w->fontMetrics().horizontalAdvance(label->text()), spec.name.data());
        continue;
      }
      QCOMPARE(w->geometry(), QRect(p.left, p.top, p.width, p.height));
      switch (spec.kind) {
        case Kind::button:
          QCOMPARE(qobject_cast<QPushButton*>(w)->text(), utf8(spec.caption));
          QCOMPARE(w->font().bold(), spec.bold);
          break;
        case Kind::edit: QCOMPARE(qobject_cast<QLineEdit*>(w)->text(), utf8(spec.caption)); break;
        case Kind::combo_box: {
          auto* combo = qobject_cast<QComboBox*>(w);
          QCOMPARE(combo->currentText(), utf8(spec.caption));
          QCOMPARE(combo->count(), static_cast<int>(spec.items.size()));
          for (int i = 0; i < combo->count(); ++i) QCOMPARE(combo->itemText(i), utf8(spec.items[static_cast<std::size_t>(i)]));
          break;
        }
        case Kind::list_box: {
          auto* list = qobject_cast<QListWidget*>(w);
          QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
          QVERIFY(fixed_pitch(list->font()));
          QCOMPARE(QFontInfo(list->font()).pixelSize(), 13);
          QCOMPARE(list->count(), 0);
          break;
        }
        case Kind::progress_bar: {
          auto* bar = qobject_cast<QProgressBar*>(w);
          QCOMPARE(bar->minimum(), 0);
          QCOMPARE(bar->maximum(), 100);
          QCOMPARE(bar->value(), 0);
          break;
        }
        case Kind::bevel: QVERIFY(qobject_cast<QFrame*>(w)->frameShape() != QFrame::NoFrame); break;
        default: QFAIL(spec.name.data());
      }
    }
    QCOMPARE(widgets, 74);  // 77 rows, of which the two dialogs and the timer have no widget
  }

  void changes_made_on_another_thread_show() {
    std::thread core([&] {
      form->set_text("Label1", w1250("Opróżnic bufor odczytu ?"));
      form->set_text("Edit3", "700");
      form->add_item("ListBox1", w1250("ŻÓŁW.WAV"));
      form->add_item("ListBox1", "ALA.PCM");
      form->set_selected("ListBox1", 1, true);
      form->set_item_index("ListBox1", 1);
      form->set_position("ProgressBar2", 42);
      form->set_item_index("ComboBox2", 1);
      form->set_enabled("Button7", false);
    });
    core.join();
    auto* list = widget<QListWidget>("ListBox1");
    QTRY_COMPARE(widget<QLabel>("Label1")->text(), QString("Opróżnic bufor odczytu ?"));
    QCOMPARE(widget<QLineEdit>("Edit3")->text(), QString("700"));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QString("ALA.PCM"));  // the model keeps the list sorted
    QCOMPARE(list->item(1)->text(), QString("ŻÓŁW.WAV"));
    QVERIFY(!list->item(0)->isSelected());
    QVERIFY(list->item(1)->isSelected());
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(widget<QProgressBar>("ProgressBar2")->value(), 42);
    QCOMPARE(widget<QComboBox>("ComboBox2")->currentText(), QString("8"));
    QVERIFY(!widget<QPushButton>("Button7")->isEnabled());
    QCOMPARE(widget<QLabel>("Label1")->width(), widget<QLabel>("Label1")->sizeHint().width());
  }

  void a_right_aligned_label_keeps_its_right_edge() {
    auto* label = widget<QLabel>("Label21");
    const int right = label->geometry().right();
    form->set_text("Label21", "123456 kB wolne");
    QTRY_COMPARE(label->text(), QString("123456 kB wolne"));
    QCOMPARE(label->geometry().right(), right);
    QVERIFY(label->x() < 416);
  }

  void clicks_ask_for_the_handler_the_table_names() {
    QSignalSpy spy(window.get(), &MainWindow::handler_requested);
    QTest::mouseClick(widget<QPushButton>("Button6"), Qt::LeftButton);
    QTest::mouseClick(widget<QPushButton>("Button20"), Qt::LeftButton);
    QTest::mouseDClick(widget<QLineEdit>("Edit12"), Qt::LeftButton);
    QCOMPARE(requested(spy), QStringList({"Button6Click", "Button20Click", "Button11Click"}));
  }

  void typing_reaches_the_model_before_the_focus_handlers_run() {
    QSignalSpy spy(window.get(), &MainWindow::handler_requested);
    std::vector<std::string> seen;  // Edit1's text in the model when each handler was asked for
    connect(window.get(), &MainWindow::handler_requested, this, [&] { seen.push_back(form->text("Edit1")); });
    auto* edit1 = widget<QLineEdit>("Edit1");
    edit1->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(edit1->hasFocus());
    edit1->selectAll();
    QTest::sendKeyEvent(QTest::Click, edit1, Qt::Key_unknown, QString("ą"), Qt::NoModifier);
    QTest::keyClicks(edit1, "b7");
    QCOMPARE(form->text("Edit1"), w1250("ąb7"));
    widget<QLineEdit>("Edit3")->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(widget<QLineEdit>("Edit3")->hasFocus());
    QCOMPARE(requested(spy), QStringList({"Edit1Enter", "Edit1Exit"}));
    QCOMPARE(seen.back(), w1250("ąb7"));
  }

  void a_list_click_updates_the_selection_first() {
    form->add_item("ListBox2", "a.wav");
    form->add_item("ListBox2", "b.wav");
    form->add_item("ListBox2", "c.wav");
    auto* list = widget<QListWidget>("ListBox2");
    QTRY_COMPARE(list->count(), 3);
    QSignalSpy spy(window.get(), &MainWindow::handler_requested);
    std::vector<std::vector<bool>> seen;
    connect(window.get(), &MainWindow::handler_requested, this, [&] { seen.push_back(form->snapshot("ListBox2").selected); });
    const QPoint first = list->visualItemRect(list->item(0)).center();
    const QPoint third = list->visualItemRect(list->item(2)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, third);
    QTest::keyClick(list, Qt::Key_Up);  // the keyboard moves the selection to the second item
    QCOMPARE(requested(spy), QStringList({"ListBox2Click", "ListBox2Click", "ListBox2Click"}));
    QCOMPARE(seen, (std::vector<std::vector<bool>>{{true, false, false}, {true, true, true}, {false, true, false}}));
    QCOMPARE(form->item_index("ListBox2"), 1);
  }

  void choosing_or_typing_in_a_combo_box_runs_its_change_handler() {
    QSignalSpy spy(window.get(), &MainWindow::handler_requested);
    auto* combo = widget<QComboBox>("ComboBox1");
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);  // the next item, "1"
    QCOMPARE(form->item_index("ComboBox1"), 1);
    QCOMPARE(form->text("ComboBox1"), std::string("1"));
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), "4");
    QCOMPARE(form->text("ComboBox1"), std::string("4"));
    QCOMPARE(form->item_index("ComboBox1"), 3);
    QCOMPARE(requested(spy), QStringList({"ComboBox1Change", "ComboBox1Change"}));
  }

  // While an operation runs, the status stays readable: labels, progress bars and lists are not
  // greyed out; what could start another operation or change its inputs is.
  void a_running_operation_leaves_the_status_readable_and_only_abort_and_exit_usable() {
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) form->add_item("ListBox1", name);
    form->set_selected("ListBox1", 0, true);
    auto* list = widget<QListWidget>("ListBox1");
    QTRY_COMPARE(list->count(), 3);
    auto* edit4 = widget<QLineEdit>("Edit4");
    edit4->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(edit4->hasFocus());
    QSignalSpy spy(window.get(), &MainWindow::handler_requested);
    window->set_busy(true);
    QTRY_VERIFY(!widget<QPushButton>("Button6")->isEnabled());
    for (const ControlSpec& spec : control_table()) {
      QWidget* w = window->control(spec.name);
      if (!w) continue;
      const bool readable = spec.kind == Kind::label || spec.kind == Kind::progress_bar || spec.kind == Kind::bevel ||
                            spec.kind == Kind::list_box;
      QVERIFY2(w->isEnabled() == (readable || spec.name == "Button20" || spec.name == "Button3"), spec.name.data());
    }
    // The list's selection is what the operation reads: clicks and keys leave it as it is.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QVERIFY(list->item(0)->isSelected());
    QVERIFY(!list->item(2)->isSelected());
    QCOMPARE(form->snapshot("ListBox1").selected, (std::vector<bool>{true, false, false}));
    QTest::mouseClick(widget<QPushButton>("Button6"), Qt::LeftButton);
    QTest::mouseClick(widget<QPushButton>("Button20"), Qt::LeftButton);
    QTest::mouseClick(widget<QPushButton>("Button3"), Qt::LeftButton);
    window->set_busy(false);
    for (const ControlSpec& spec : control_table())
      if (QWidget* w = window->control(spec.name)) QVERIFY2(w->isEnabled(), spec.name.data());
    QTRY_VERIFY(edit4->hasFocus());  // back where the person left it, with no focus handlers run
    QCOMPARE(requested(spy), QStringList({"Button20Click", "Button3Click"}));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    QVERIFY(list->item(2)->isSelected());  // free again once the operation is over
  }

  void a_click_across_an_operation_that_ends_at_once_is_not_lost() {
    // Leaving Edit1 for a button runs Edit1Exit between the button's press and its release.
    QSignalSpy spy(window.get(), &MainWindow::handler_requested);
    auto* button = widget<QPushButton>("Button6");
    QTest::mousePress(button, Qt::LeftButton);
    window->set_busy(true);
    window->set_busy(false);
    QTest::mouseRelease(button, Qt::LeftButton);
    QCOMPARE(requested(spy), QStringList({"Button6Click"}));
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
