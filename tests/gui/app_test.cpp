// The whole window program against the recorder emulator on image files: start-up, transfers,
// "X", EXIT, and ABORT clicks and Timer1 ticks that reach a running transfer at its pause points.

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/cp1250.h"
#include "base/pc_file.h"
#include "app/session.h"
#include "model/state.h"
#include "gui/app.h"
#include "gui/gui_call.h"
#include "gui/start_messages.h"
#include "gui/widgets.h"
#include "backends/make_driver.h"
#include "backends/emu_driver.h"
#include "records/packets.h"
#include "records/wav_header.h"
#include "gui_test_support.h"

using namespace vem;
using namespace vem::gui;
using vem::gui::test::answer_message_box;
using vem::gui::test::answer_modal;
using vem::gui::test::on_worker;

namespace {

namespace fs = std::filesystem;

// The emulator's driver, with a hook at every status wait: the test's way to act while a
// transfer is under way (the hook runs on the worker, in the middle of the handler).
class WatchedDriver : public Driver {
 public:
  explicit WatchedDriver(EmuConfig cfg) : emu_(std::move(cfg)) {}
  std::function<void(int wait)> on_wait;

  // Set: the cable is out, and the device is not there to be opened again.
  std::atomic<bool> cable_out = false;
  std::uint32_t open() override { return cable_out ? status::not_found : emu_.open(); }
  std::uint32_t get_status(QueueStatus& out) override {
    note_use();
    return emu_.get_status(out);
  }
  std::uint32_t read(std::uint8_t* dst, std::uint32_t count, std::uint32_t& got) override {
    note_use();
    return emu_.read(dst, count, got);
  }
  std::uint32_t write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) override {
    note_use();
    return emu_.write(src, count, put);
  }
  std::atomic<int> used_after_close = 0;  // calls that reached the device once it was closed
  std::uint32_t close() override {
    ++closes;
    if (closes_seen) ++*closes_seen;
    return emu_.close();
  }
  std::shared_ptr<std::atomic<int>> closes_seen;  // outlives the driver
  std::uint64_t await_status(std::uint32_t want, std::uint64_t max_queries, QueueStatus& out, std::uint32_t& last) override {
    note_use();
    if (on_wait) on_wait(waits_++);
    return emu_.await_status(want, max_queries, out, last);
  }
  vem::Reason last_error() const override { return emu_.last_error(); }
  // The recorder restarted with these faults, its requests counted from here (worker thread).
  void restart(const emu::Faults& faults) { emu_.restart(faults); }

  std::atomic<int> closes = 0;

 private:
  void note_use() {
    if (closes > 0) ++used_after_close;
  }

  EmuDriver emu_;
  int waits_ = 0;
};

void make_image(const std::string& path) {
  std::ofstream(path, std::ios::binary).close();
  fs::resize_file(path, 8 << 20);
}

QString source_root() { return QString::fromStdString(fs::path(__FILE__).parent_path().parent_path().parent_path().string()); }

}  // namespace

class AppTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<App> app;
  WatchedDriver* driver = nullptr;  // owned by the Session

  std::string path(const char* name) const { return QFile::encodeName(dir->filePath(name)).toStdString(); }
  // A 3 MiB PC file of a known pattern, for the copies that are watched inside one file.
  std::string big_pc_file() const {
    const std::string big = path("Duzy.bin");
    std::ofstream out(big, std::ios::binary);
    for (int i = 0; i < 3 * 1024 * 1024; ++i) out.put(static_cast<char>(i * 7));
    return big;
  }

  // Starts the program on a card and a disk image; chunk > 0 makes replies trickle in, a piece
  // per status query, so a transfer passes many pause points.
  bool start(std::size_t chunk = 0, bool card_exists = true) {
    if (card_exists) make_image(path("CARD.img"));
    make_image(path("DISK.img"));
    return start_on(path("CARD.img"), path("DISK.img"), chunk);
  }

  bool start_on(const std::string& card, const std::string& disk, std::size_t chunk = 0) {
    EmuConfig cfg;
    cfg.recorder.card.image = card;
    cfg.recorder.disk.image = disk;
    cfg.chunk = chunk;
    app = std::make_unique<App>([this, cfg] {
      auto d = std::make_unique<WatchedDriver>(cfg);
      driver = d.get();
      return d;
    });
    app->window().show();
    return QTest::qWaitFor([&] { return app->started_up(); }, test::kWaitMs) && QTest::qWaitForWindowExposed(&app->window());
  }

  // The demo images of vemctl, with the card identified: its root listed, three recordings in it,
  // and the PC file `put` too when one is given.
  bool start_demo(std::size_t chunk = 0, const std::string& put = {}) {
    const std::string demo = path("demo"), vemctl = std::string(VEM_BIN_DIR) + "/vemctl";
    if (std::system((vemctl + " demo '" + demo + "' >/dev/null").c_str()) != 0) return false;
    const std::string device = "emu:" + demo + "/card.img," + demo + "/disk.img";
    if (!put.empty() && std::system((vemctl + " --device '" + device + "' put '" + put + "' >/dev/null").c_str()) != 0)
      return false;
    if (!start_on(demo + "/card.img", demo + "/disk.img", chunk)) return false;
    click("Button18");
    const int items = put.empty() ? 6 : 7;
    return QTest::qWaitFor([&] { return widget<QListWidget>("ListBox1")->count() == items; }, test::kWaitMs);
  }

  // Selects the recorder items whose text holds `part`, as clicks do (ListBox1Click follows).
  void select_recorder_items(const QString& part) {
    QVERIFY(on_worker(*app, [&](Session& s) {
      FormModel& form = s.form();
      for (int i = 0; i < form.item_count("ListBox1"); ++i) {
        const bool on = QString::fromStdString(to_utf8(form.item("ListBox1", i))).contains(part);
        form.set_selected("ListBox1", i, on);
        if (on) form.set_item_index("ListBox1", i);  // the item clicked last
      }
      s.dispatch("ListBox1Click");
    }));
  }

  template <typename W>
  W* widget(std::string_view name) {
    return qobject_cast<W*>(app->window().control(name));
  }
  QString label(std::string_view name) { return widget<QLabel>(name)->text(); }
  void click(std::string_view button) { QTest::mouseClick(widget<QPushButton>(button), Qt::LeftButton); }

  std::uint32_t queued() {
    std::uint32_t rx = 0;
    on_worker(*app, [&](Session& s) {
      QueueStatus q;
      s.driver().get_status(q);
      rx = q.rx;
    });
    return rx;
  }

  // The demo card with a 3 MiB file on it, `pc` as the PC folder, and that file selected.
  void select_big_file_for(const QString& pc) {
    QVERIFY(start_demo(0, big_pc_file()));
    QVERIFY(QDir().mkpath(pc));
    QVERIFY(on_worker(*app, [&](Session& s) { s.state().pc.Pc_dir = QFile::encodeName(pc + "/").toStdString(); }));
    select_recorder_items("Duzy.bin");
    QTRY_COMPARE(label("Label14"), QString("1/ 3072 kB"));
  }

 private slots:
  void initTestCase() { prepare_application(*qApp); }
  void init() { dir = std::make_unique<QTemporaryDir>(); }
  void cleanup() {
    app.reset();
    dir.reset();
  }

  void the_started_window_shows_the_start_up_values() {
    QVERIFY(start());
    QTRY_COMPARE(label("Label1"), QString("USB OK, :-) "));
    const std::pair<const char*, const char*> shown[] = {{"Label4", "0"}, {"Label6", "00"}, {"Label7", "07"},
                                                         {"Label8", "00"}, {"Label3", "X"}, {"Label11", "..."}};
    for (auto [name, text] : shown) QCOMPARE(label(name), QString(text));
    QCOMPARE(widget<QLineEdit>("Edit3")->text(), QString("700"));
    QCOMPARE(widget<QLineEdit>("Edit4")->text(), QString("7FF"));
    QVERIFY(widget<QPushButton>("Button6")->isEnabled());

    const QImage shot = app->window().grab().toImage();
    QCOMPARE(shot.size(), QSize(954, 642));
    QVERIFY(shot.save(QString(VEM_BIN_DIR) + "/screenshot.png"));
    // The picture in the documentation is renewed on request only.
    if (qEnvironmentVariableIsSet("VEM_UPDATE_SCREENSHOT")) QVERIFY(shot.save(source_root() + "/docs/screenshot.png"));
  }

  void identifying_the_demo_card_lists_its_root_with_polish_names() {
    QVERIFY(start_demo());
    auto* list = widget<QListWidget>("ListBox1");
    QTRY_COMPARE(widget<QLineEdit>("Edit13")->text(), QString("A:"));
    QCOMPARE(list->count(), 6);
    QCOMPARE(list->item(0)->text(), QString::fromUtf8("Koncert w auli - 7 czerwca / <D>"));
    QCOMPARE(list->item(1)->text(), QString::fromUtf8("Nagrania z próby / <D>"));
    QCOMPARE(list->item(3)->text(), QString::fromUtf8("Nagranie 1 - A 440 Hz.wav / 88k"));
    QVERIFY(label("Label21").endsWith(" kB"));

    const QImage shot = app->window().grab().toImage();
    QVERIFY(shot.save(QString(VEM_BIN_DIR) + "/screenshot-card.png"));
    if (qEnvironmentVariableIsSet("VEM_UPDATE_SCREENSHOT")) QVERIFY(shot.save(source_root() + "/docs/screenshot-card.png"));
  }

  // On the recorder list, keys do what clicks and buttons do: Return opens the focused directory
  // item (armed by a click or not), Delete asks and then presses DEL on the selected file.
  void return_opens_the_focused_directory_and_delete_deletes() {
    QVERIFY(start_demo());
    auto* list = widget<ListBox>("ListBox1");
    // Acts once the worker has done what the last act started and the list is no longer held.
    auto act = [&](const std::function<void()>& what) {
      QVERIFY(test::settle(*app));
      QTRY_VERIFY(!list->frozen());
      what();
      QVERIFY(test::settle(*app));
    };
    auto click_item = [&](const QString& text) {
      const auto found = list->findItems(text, Qt::MatchExactly);
      QCOMPARE(found.size(), 1);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
    };
    list->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(list->hasFocus());

    // A directory item a click has armed opens at Return.
    act([&] { click_item(QString::fromUtf8("Nagrania z próby / <D>")); });
    QCOMPARE(list->count(), 6);  // one click has not opened it
    act([&] { QTest::keyClick(list, Qt::Key_Return); });
    QTRY_COMPARE_WITH_TIMEOUT(widget<QLineEdit>("Edit12")->text(), QString::fromUtf8("Nagrania z próby"), test::kWaitMs);
    QTRY_VERIFY(list->count() > 0 && list->item(0)->text().startsWith(".."));

    // One only focused, never clicked, opens at Return as well: ".." leads back to the root.
    act([&] { list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect); });
    act([&] { QTest::keyClick(list, Qt::Key_Return); });
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 6, test::kWaitMs);

    // Delete asks first; answered Yes, it is DEL on the selected file.
    const QString doomed = QString::fromUtf8("Nagranie 1 - A 440 Hz.wav / 88k");
    act([&] { click_item(doomed); });
    QTRY_COMPARE_WITH_TIMEOUT(label("Label12"), doomed, test::kWaitMs);  // the label follows through the queued observer
    const test::BoxAnswers answers;
    act([&] { QTest::keyClick(list, Qt::Key_Delete); });
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 5, test::kWaitMs);
    QVERIFY(list->findItems(doomed, Qt::MatchExactly).isEmpty());
    QCOMPARE(answers.texts, QStringList({QString::fromUtf8("Usunąć 1 pozycję?")}));
  }

  // No recorder at the device: the window opens all the same and is told the driver's reason.
  void a_missing_recorder_is_told_with_its_reason() {
    const std::string tty = path("no-such-tty");
    app = std::make_unique<App>([tty] { return make_driver(tty); });
    QSignalSpy missing(app.get(), &App::recorder_missing);
    QVERIFY(missing.wait(test::kWaitMs));
    const QString why = missing.at(0).at(0).toString();
    QVERIFY(!why.isEmpty());  // the tty driver says why it could not open the path
    QTRY_COMPARE(label("Label1"), QString("USB Error !"));
    const QString text = no_recorder_text(tty, why.toStdString());
    for (const QString& part : {QString::fromStdString(tty), why, QString("60-vemlink.rules"), QString("--device")})
      QVERIFY2(text.contains(part), qPrintable(part));
    // For the emulator the hint is its images, not a cable or a udev rule.
    const QString emu = no_recorder_text("emu:/no/card.img", "no such image");
    QVERIFY(emu.contains("emu:/no/card.img") && emu.contains("no such image") && emu.contains("KARTA.img"));
    QVERIFY(!emu.contains("60-vemlink.rules"));
  }

  // A recorder that opened is no reason for a message.
  void a_recorder_that_opens_is_not_reported_missing() {
    QVERIFY(start());
    QSignalSpy missing(app.get(), &App::recorder_missing);
    QTest::qWait(100);
    QCOMPARE(missing.count(), 0);
  }

  // The window speaks one language: Qt's own buttons are Polish; the window has its icon.
  void qt_speaks_polish_and_the_window_has_its_icon() {
    QMessageBox box(QMessageBox::Question, "t", "x", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Yes)->text(), QString("&Tak"));
    QCOMPARE(box.button(QMessageBox::No)->text(), QString("&Nie"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QString("Anuluj"));
    QVERIFY(!QApplication::windowIcon().pixmap(32, 32).isNull());
    QVERIFY(start());
    QVERIFY(!app->window().windowIcon().pixmap(32, 32).isNull());
  }

  // ">" of one 3 MiB file: ProgressBar2 moves with the file's chunks, not only at its end or per
  // 512 KiB run, and ProgressBar1 counts each run's 11 requests on a scale of 11.
  void progress_moves_inside_a_big_file() {
    const QString pc = dir->filePath("pc");
    select_big_file_for(pc);
    if (QTest::currentTestFailed()) return;
    auto* bar2 = widget<QProgressBar>("ProgressBar2");
    auto* bar1 = widget<QProgressBar>("ProgressBar1");
    // What the window shows at each wait for a reply: the changes made before it have been drawn
    // by the time the GUI thread runs this call.
    GuiCall gui;
    std::vector<int> shown;
    int bar1_max = 0;
    driver->on_wait = [&](int) {
      gui.run<bool>(
          [&] {
            shown.push_back(bar2->value());
            bar1_max = std::max(bar1_max, bar1->maximum());
            return true;
          },
          false);
    };
    click("Button24");
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(pc + "/Duzy.bin").size(), qint64{3 * 1024 * 1024}, test::kWaitMs);
    QTRY_COMPARE(bar2->value(), 100);
    QVERIFY(test::settle(*app));
    driver->on_wait = nullptr;
    gui.close();
    QVERIFY(std::is_sorted(shown.begin(), shown.end()));
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    QVERIFY2(shown.size() >= 50, qPrintable(QString::number(shown.size())));  // 64 chunks; runs alone: 7
    QCOMPARE(bar1_max, 11);
    QCOMPARE(bar1->value(), bar1->maximum());
  }

  // The link goes down while ">" copies, and while the card answers "not ready": the message box
  // tells of the link and what to do in the first case, of a changed drive in the second.
  void a_failed_copy_is_told_as_the_link_or_the_drive_failed() {
    QFETCH(bool, link_down);
    QFETCH(QString, told_starts);
    const QString pc = dir->filePath("pc");
    select_big_file_for(pc);
    if (QTest::currentTestFailed()) return;
    emu::Faults faults;
    (link_down ? faults.disconnect_at : faults.not_ready_at) = 3;
    QVERIFY(on_worker(*app, [&](Session&) { driver->restart(faults); }));
    QString told;
    {
      auto answer = answer_message_box(told);
      click("Button24");
      QVERIFY(test::settle(*app));
      QTRY_VERIFY_WITH_TIMEOUT(!told.isEmpty(), test::kWaitMs);
    }
    QVERIFY2(told.startsWith(told_starts), qPrintable(told));
    QCOMPARE(told.contains("Ident PCC"), link_down);
  }
  void a_failed_copy_is_told_as_the_link_or_the_drive_failed_data() {
    QTest::addColumn<bool>("link_down");
    QTest::addColumn<QString>("told_starts");
    QTest::newRow("link down") << true << QString::fromUtf8("Brak połączenia z rejestratorem");
    QTest::newRow("drive not ready") << false << QString("Byly zmiany na VEM-XXX - Odczytaj ponownie PCC/HDD !");
  }

  // Ident after the cable was pulled says once more what the start-up says without a recorder:
  // the device cannot be opened again.
  void ident_after_the_cable_was_pulled_says_why_again() {
    QVERIFY(start_demo());
    emu::Faults faults;
    faults.disconnect_at = 1;
    QVERIFY(on_worker(*app, [&](Session&) { driver->restart(faults); }));
    const test::BoxAnswers answers;
    click("Button21");  // RD Part: its first request finds the link down
    QVERIFY(test::settle(*app));
    QVERIFY(!answers.texts.isEmpty());
    driver->cable_out = true;
    QSignalSpy missing(app.get(), &App::recorder_missing);
    click("Button18");
    QVERIFY(test::settle(*app));
    QTRY_COMPARE_WITH_TIMEOUT(missing.count(), 1, test::kWaitMs);
    QVERIFY(!missing.at(0).at(0).toString().isEmpty());
    QCOMPARE(label("Label1"), QString("USB Error !"));
  }

  // ABORT clicked while ">" copies one 3 MiB file: the copy ends at the file's next chunk, not at
  // its end, and keeps what came as incomplete.
  void an_abort_click_ends_a_big_file_at_its_next_chunk() {
    const QString pc = dir->filePath("pc");
    select_big_file_for(pc);
    if (QTest::currentTestFailed()) return;
    GuiCall gui;
    std::atomic<int> waits{0}, waits_at_click{0};
    driver->on_wait = [&](int) {
      if (++waits != 10) return;  // some chunks into the file
      gui.run<bool>(
          [&] {
            click("Button20");
            return true;
          },
          false);
      waits_at_click = waits.load();
    };
    click("Button24");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pc + "/Duzy.bin.incomplete"), test::kWaitMs);
    QVERIFY(test::settle(*app));
    driver->on_wait = nullptr;
    gui.close();
    QVERIFY(!QFileInfo::exists(pc + "/Duzy.bin"));
    const qint64 kept = QFileInfo(pc + "/Duzy.bin.incomplete").size();
    QVERIFY2(kept > 0 && kept < 1024 * 1024, qPrintable(QString::number(kept)));
    QFile whole(QString::fromStdString(path("Duzy.bin"))), part(pc + "/Duzy.bin.incomplete");
    QVERIFY(whole.open(QIODevice::ReadOnly) && part.open(QIODevice::ReadOnly));
    QVERIFY(whole.read(kept) == part.readAll());  // the bytes that came, as they came
    const int after = waits.load() - waits_at_click.load();  // the chunk under way, and no more
    QVERIFY2(after <= 2, qPrintable(QString::number(after)));
  }

  // A partition button answered Yes where nothing is left (the demo disk's HDD1 and HDD2 fill it)
  // says so in a message.
  void a_partition_button_without_room_says_so() {
    QVERIFY(start_demo());
    test::BoxAnswers boxes;
    click("Button34");
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList({"Nowa PARTYCJA E: ?", "Brak miejsca - PARTYCJA nie utworzona !"}),
                              test::kWaitMs);
  }

  // Recordings selected on the card, then "Ident HDD1": the texts of the card's selection go.
  void a_drive_change_clears_the_previous_selection_texts() {
    QVERIFY(start_demo());
    select_recorder_items(".wav");
    QTRY_COMPARE(label("Label14"), QString("3/ 258 kB"));
    QVERIFY(label("Label12").endsWith(".wav / 88k"));
    click("Button27");
    QTRY_COMPARE_WITH_TIMEOUT(widget<QLineEdit>("Edit13")->text(), QString("C:"), test::kWaitMs);
    QTRY_COMPARE(label("Label14"), QString("0/ 0 kB"));
    QCOMPARE(label("Label12"), QString());
  }

  void without_the_device_the_window_opens_all_the_same() {
    QVERIFY(start(0, false));
    QTRY_COMPARE(label("Label1"), QString("USB Error !"));
    QCOMPARE(label("Label4"), QString("0"));
    QVERIFY(widget<QPushButton>("Button6")->isEnabled());
  }

  void transfers_show_their_results() {
    QFETCH(QString, button);
    QFETCH(QString, label11);
    QFETCH(QString, label1);
    QVERIFY(start());
    click(button.toStdString());
    QTRY_COMPARE_WITH_TIMEOUT(label("Label11"), label11, test::kWaitMs);
    QTRY_COMPARE(label("Label1"), label1);
    QVERIFY(widget<QPushButton>("Button6")->isEnabled());
  }
  void transfers_show_their_results_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("label11");
    QTest::addColumn<QString>("label1");
    QTest::newRow("RD BUF/USB") << "Button6" << "49152 B obebrano" << "Read OK";
    QTest::newRow("RD RAM/USB") << "Button12" << "131072 B obebrano" << "Read OK";
    QTest::newRow("WR RAM/USB") << "Button13" << "131072 B wysłano" << "Write OK";
  }

  // "Open Files" in an empty folder: the name typed there makes the folder the PC folder.
  void open_files_makes_an_empty_folder_the_pc_folder() {
    QVERIFY(start());
    const QString empty = dir->filePath("pusty");
    QVERIFY(QDir().mkpath(empty));
    auto answer = answer_modal([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      QVERIFY(d);
      d->setDirectory(empty);
      auto* name = d->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(name);
      QTest::keyClicks(name, "nagranie.wav");
      QTest::keyClick(name, Qt::Key_Return);
    });
    click("Button23");
    QTRY_COMPARE(label("Label20"), empty + "/");
    std::string pc_dir;
    QVERIFY(on_worker(*app, [&](Session& s) { pc_dir = s.state().pc.Pc_dir; }));
    QCOMPARE(QFile::decodeName(QByteArray::fromStdString(pc_dir)), empty + "/");
  }

  void what_a_person_types_and_chooses_reaches_the_wav_header() {
    QVERIFY(start());
    auto* combo1 = widget<QComboBox>("ComboBox1");
    combo1->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(combo1, Qt::Key_Down);  // "2" -> "1"
    auto* combo2 = widget<QComboBox>("ComboBox2");
    combo2->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(combo2, Qt::Key_Down);  // "16" -> "8"
    for (auto [edit, text] : {std::pair{"Edit1", "1000"}, std::pair{"Edit2", "22050"}}) {
      auto* field = widget<QLineEdit>(edit);
      field->setFocus(Qt::MouseFocusReason);
      QTRY_VERIFY(field->hasFocus());
      QVERIFY(test::settle(*app));  // the Enter handler has read the field as it was
      field->selectAll();
      QTest::keyClicks(field, text);
    }
    widget<QLineEdit>("Edit3")->setFocus(Qt::TabFocusReason);  // leaving Edit2 runs Edit2Exit
    QTRY_VERIFY(widget<QLineEdit>("Edit3")->hasFocus());
    Bytes<44> header{};
    QVERIFY(on_worker(*app, [&](Session& s) { header = s.state().Wav_header; }));
    QCOMPARE(ld16(&header[wav::Channels]), std::uint16_t{1});
    QCOMPARE(ld16(&header[wav::Bits_per_sample]), std::uint16_t{8});
    QCOMPARE(ld32(&header[wav::Data_size]), 1000u);
    QCOMPARE(ld32(&header[wav::Sample_rate]), 22050u);
  }

  void a_bad_number_left_in_an_edit_is_reported() {
    QVERIFY(start());
    QString text;
    auto answer = answer_message_box(text);
    auto* edit1 = widget<QLineEdit>("Edit1");
    edit1->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(edit1->hasFocus());
    QVERIFY(test::settle(*app));  // Edit1Enter has read the number that was there
    edit1->selectAll();
    QTest::keyClicks(edit1, "12x");
    widget<QLineEdit>("Edit2")->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(text.contains("12x"));
    QVERIFY(test::settle(*app));
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
  }

  void rd_buf_usb_gives_timer1_its_long_period() {
    QVERIFY(start());
    QCOMPARE(app->timer1().period(), 1000);
    click("Button6");
    QTRY_COMPARE(label("Label1"), QString("Read OK"));
    QTRY_COMPARE(app->timer1().period(), 20000);
  }

  void x_asks_before_emptying_the_queue() {
    QFETCH(bool, yes);
    QFETCH(int, left);
    QVERIFY(start());
    // A buffer read whose data nobody collects: 49152 bytes wait in the receive queue.
    QVERIFY(on_worker(*app, [](Session& s) {
      std::uint32_t put = 0;
      s.driver().write(Pkt_buf_rd(96).data(), 8, put);
    }));
    QCOMPARE(queued(), 49152u);
    QString text, title;
    auto answer = answer_modal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      QVERIFY(box);
      text = box->text();
      title = box->windowTitle();
      QTest::mouseClick(box->button(yes ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
    });
    click("Button4");
    QTRY_COMPARE(text, QString("Opróżnic bufor odczytu ?"));
    QCOMPARE(title, QString("Zerowanie bufora odczytu"));
    QTRY_COMPARE(label("Label4"), QString("49152"));
    QCOMPARE(queued(), static_cast<std::uint32_t>(left));
  }
  void x_asks_before_emptying_the_queue_data() {
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("left");
    QTest::newRow("Yes") << true << 0;
    QTest::newRow("No") << false << 49152;
  }

  void x_with_an_empty_queue_asks_nothing() {
    QVERIFY(start());
    bool asked = false;
    auto answer = answer_modal([&](QWidget* w) {
      asked = true;
      w->close();
    });
    click("Button4");
    QVERIFY(test::settle(*app));
    QCOMPARE(label("Label4"), QString("0"));
    QVERIFY(!asked);
  }

  void exit_closes_the_output_file_so_its_data_reach_the_disk() {
    QVERIFY(start());
    const std::string out = path("out.wav");
    const std::vector<std::uint8_t> data(1000, 0x5A);
    QVERIFY(on_worker(*app, [&](Session& s) {
      s.state().pc.Out_file.open(out, "wb");
      s.state().pc.Out_file.write(data.data(), data.size());
    }));
    QCOMPARE(pc_file_size(out), std::optional<std::uint64_t>(0));  // still in the file's buffer
    QSignalSpy quit(app.get(), &App::quit_requested);
    click("Button3");
    QTRY_COMPARE(quit.count(), 1);
    QCOMPARE(quit.at(0).at(0).toInt(), 0);
    QCOMPARE(pc_file_size(out), std::optional<std::uint64_t>(data.size()));
    QTRY_COMPARE(label("Label1"), QString("END/Koniec"));
    QCOMPARE(driver->closes, 1);
  }

  void an_abort_click_reaches_a_running_transfer() {
    QVERIFY(start(512));
    GuiCall gui;
    Session* session = nullptr;
    QVERIFY(on_worker(*app, [&](Session& s) { session = &s; }));
    std::vector<int> abort_req;   // Abort_req at each status wait of the collection
    bool locked = false, abort_usable = false;
    driver->on_wait = [&](int wait) {
      abort_req.push_back(session->state().link.Abort_req);
      if (wait != 0) return;
      gui.run<bool>(
          [&] {  // a person clicks ABORT while the transfer runs
            locked = QTest::qWaitFor([&] { return !widget<QPushButton>("Button6")->isEnabled(); }, test::kWaitMs);
            abort_usable = widget<QPushButton>("Button20")->isEnabled();
            click("Button20");
            return true;
          },
          false);
    };
    click("Button6");
    QTRY_COMPARE_WITH_TIMEOUT(label("Label11"), QString("49152 B obebrano"), test::kWaitMs);
    QTRY_VERIFY(widget<QPushButton>("Button6")->isEnabled());
    gui.close();
    QVERIFY(locked);
    QVERIFY(abort_usable);
    QVERIFY(abort_req.size() >= 3);
    QCOMPARE(abort_req[0], 0);
    QCOMPARE(abort_req[1], 1);  // taken at the pause after the wait it was clicked in
  }

  void other_clicks_wait_for_the_running_operation() {
    QVERIFY(start(512));
    std::string label11_then;
    bool posted = false;
    driver->on_wait = [&](int wait) {
      if (wait != 0) return;
      posted = true;
      app->worker().post_task([&](Session& s) { label11_then = s.form().text("Label11"); });
    };
    click("Button6");
    QTRY_COMPARE_WITH_TIMEOUT(label("Label11"), QString("49152 B obebrano"), test::kWaitMs);
    QVERIFY(test::settle(*app));
    QVERIFY(posted);
    QCOMPARE(label11_then, std::string("49152 B obebrano"));  // not at a pause point of the transfer
  }

  void a_due_tick_ends_a_timed_collection_and_a_stale_one_does_not() {
    QFETCH(bool, stale);
    QFETCH(QString, label11);
    QVERIFY(start(512));
    GuiCall gui;
    Session* session = nullptr;
    QVERIFY(on_worker(*app, [&](Session& s) { session = &s; }));
    driver->on_wait = [&](int wait) {
      if (wait != 0) return;
      // RD BUF/USB has just restarted Timer1; a tick of the count before that is stale.
      const quint64 count = session->form().timer_restarts() - (stale ? 1 : 0);
      gui.run<bool>(
          [&] {
            emit app->timer1().tick(count);
            return true;
          },
          false);
    };
    click("Button6");
    QTRY_COMPARE_WITH_TIMEOUT(label("Label11"), label11, test::kWaitMs);
    QTRY_COMPARE(label("Label1"), QString("Read OK"));
    gui.close();
  }
  void a_due_tick_ends_a_timed_collection_and_a_stale_one_does_not_data() {
    QTest::addColumn<bool>("stale");
    QTest::addColumn<QString>("label11");
    QTest::newRow("due") << false << "0 B obebrano";
    QTest::newRow("stale") << true << "49152 B obebrano";
  }

  void a_handler_that_throws_is_reported_and_the_program_goes_on() {
    QVERIFY(start());
    QString text;
    auto answer = answer_message_box(text);
    app->worker().post_task([](Session&) { throw std::runtime_error("Błąd zapisu"); });
    QTRY_COMPARE(text, QString("Błąd zapisu"));
    click("Button6");
    QTRY_COMPARE_WITH_TIMEOUT(label("Label11"), QString("49152 B obebrano"), test::kWaitMs);
  }

  void a_start_up_that_throws_is_reported() {
    App failing([]() -> std::unique_ptr<Driver> { throw std::runtime_error("no driver"); });
    QSignalSpy failed(&failing, &App::start_failed);
    QVERIFY(failed.wait(test::kWaitMs));
    QCOMPARE(failed.at(0).at(0).toString(), QString("no driver"));
    QVERIFY(!failing.started_up());
    QVERIFY(!failing.window().control("Button6")->isEnabled());
  }

  // EXIT clicked, or the window closed, while ">" copies the first of three recordings: the window
  // shows at once that it is ending; the copy lets EXIT through at its next chunk, not after the
  // file; it closes the device there and the copy ends at that pause, keeping what came of the
  // file as incomplete, with nothing more sent to the recorder and no question left to answer.
  void exit_during_a_copy_ends_it_at_the_next_chunk() {
    QFETCH(bool, by_closing);
    QVERIFY(start_demo(512));
    const QString pc = dir->filePath("pc");
    QVERIFY(QDir().mkpath(pc));
    QVERIFY(on_worker(*app, [&](Session& s) { s.state().pc.Pc_dir = QFile::encodeName(pc + "/").toStdString(); }));
    select_recorder_items(".wav");
    QTRY_COMPARE(label("Label14"), QString("3/ 258 kB"));
    bool asked = false;
    auto answer = answer_modal([&](QWidget* w) {
      asked = true;
      w->close();
    });
    GuiCall gui;
    bool acted = false, shown_at_once = false;
    driver->on_wait = [&](int) {
      if (std::exchange(acted, true)) return;  // at the first wait of the first file
      gui.run<bool>(
          [&] {
            if (by_closing) {
              app->window().close();
            } else {
              click("Button3");
              shown_at_once = !widget<QPushButton>("Button3")->isEnabled() &&
                              !widget<QPushButton>("Button20")->isEnabled() &&
                              app->window().cursor().shape() == Qt::WaitCursor;
            }
            return true;
          },
          false);
    };
    QSignalSpy quit(app.get(), &App::quit_requested);
    click("Button24");
    QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, test::kWaitMs);
    QCOMPARE(quit.at(0).at(0).toInt(), 0);
    QTRY_VERIFY(widget<QPushButton>("Button6")->isEnabled());  // the copy has ended
    gui.close();
    QCOMPARE(driver->closes.load(), 1);
    QCOMPARE(driver->used_after_close.load(), 0);
    QVERIFY(shown_at_once || by_closing);
    const QStringList copied = QDir(pc).entryList(QDir::Files);
    QCOMPARE(copied, QStringList({"Nagranie 1 - A 440 Hz.wav.incomplete"}));
    QVERIFY(QFileInfo(pc + "/" + copied[0]).size() > 0);
    QVERIFY(QFileInfo(pc + "/" + copied[0]).size() < qint64{88244});
    QVERIFY(!asked);
    app.reset();
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
  }
  void exit_during_a_copy_ends_it_at_the_next_chunk_data() {
    QTest::addColumn<bool>("by_closing");
    QTest::newRow("EXIT") << false;
    QTest::newRow("window closed") << true;
  }

  void closing_the_window_during_a_transfer_ends_the_program() {
    QVERIFY(start(512));
    GuiCall gui;
    int waits = 0;
    driver->on_wait = [&](int wait) {
      waits = wait + 1;
      if (wait == 0) gui.run<bool>([&] { return app->window().close(); }, false);
    };
    QSignalSpy quit(app.get(), &App::quit_requested);
    click("Button6");
    // EXIT runs at the pause after the close; the collection ends there, with what it had
    // gathered: nothing.
    QTRY_COMPARE_WITH_TIMEOUT(label("Label11"), QString("0 B obebrano"), test::kWaitMs);
    QTRY_COMPARE(quit.count(), 1);
    gui.close();
    QCOMPARE(driver->closes.load(), 1);
    app.reset();
    QCOMPARE(waits, 1);
  }

  // Closed while nothing runs: EXIT is the next job, and runs even when the program's end comes
  // before the worker has taken it.
  void closing_the_idle_window_closes_the_files_and_the_device() {
    QVERIFY(start());
    const std::string out = path("out.pcm");
    QVERIFY(on_worker(*app, [&](Session& s) {
      s.state().pc.Out_file.open(out, "wb");
      s.state().pc.Out_file.write("abc", 3);
    }));
    auto closes = std::make_shared<std::atomic<int>>(0);
    driver->closes_seen = closes;
    app->window().close();
    app.reset();
    QCOMPARE(closes->load(), 1);  // EXIT closed the device, not just the end of the Session
    QCOMPARE(pc_file_size(out), std::optional<std::uint64_t>(3));
  }
};

QTEST_MAIN(AppTest)
#include "app_test.moc"
