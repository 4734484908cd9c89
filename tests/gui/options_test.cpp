// vemlink's command line: the options it reads, and --help from the built program.

#include <QProcess>
#include <QTest>

#include "gui/options.h"

using namespace vem::gui;

// Checks the command line at two levels: parse_options called directly on a list of words, and the
// built vemlink run as a child process and judged by its exit code and output. Qt Test runs a slot
// once for each row of the slot with the same name plus _data, so the names and types given to
// QFETCH must match the columns there. The child runs expect 0 for help or version, 1 when no
// display can be opened and 2 for a bad line.
class OptionsTest : public QObject {
  Q_OBJECT

 private slots:
  // Compares only whether an error was reported, not its wording. The device is compared in the
  // error rows too, so a refused line must leave it empty. The words start at the first option,
  // without a program name.
  void reads_the_line() {
    QFETCH(QStringList, args);
    QFETCH(QString, device);
    QFETCH(bool, help);
    QFETCH(bool, version);
    QFETCH(bool, error);
    std::vector<std::string> argv;
    for (const QString& a : args) argv.push_back(a.toStdString());
    const Options o = parse_options(argv);
    QCOMPARE(QString::fromStdString(o.device), device);
    QCOMPARE(o.help, help);
    QCOMPARE(o.version, version);
    QCOMPARE(!o.error.empty(), error);
  }
  void reads_the_line_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("version");
    QTest::addColumn<bool>("error");
    QTest::newRow("nothing") << QStringList{} << "" << false << false << false;
    QTest::newRow("device") << QStringList{"--device", "emu:a.img,b.img"} << "emu:a.img,b.img" << false << false << false;
    QTest::newRow("device=") << QStringList{"--device=/dev/ttyUSB0"} << "/dev/ttyUSB0" << false << false << false;
    QTest::newRow("help") << QStringList{"--help"} << "" << true << false << false;
    QTest::newRow("-h") << QStringList{"-h"} << "" << true << false << false;
    // -platform takes "offscreen" as its value, so that word is not refused as a stray one, and
    // --device after it is still read.
    QTest::newRow("Qt's own") << QStringList{"-platform", "offscreen", "--device", "ftdi:1"} << "ftdi:1" << false << false << false;
    QTest::newRow("device without SPEC") << QStringList{"--device"} << "" << false << false << true;
    QTest::newRow("empty device=") << QStringList{"--device="} << "" << false << false << true;
    QTest::newRow("version") << QStringList{"--version"} << "" << false << true << false;
    QTest::newRow("Qt's own, two dashes and =") << QStringList{"--style", "Fusion", "-stylesheet=a.qss", "-reverse"} << ""
                                                << false << false << false;
    QTest::newRow("unknown") << QStringList{"--bogus"} << "" << false << false << true;
    QTest::newRow("a word") << QStringList{"emu:a.img"} << "" << false << false << true;
    QTest::newRow("Qt's option without its value") << QStringList{"-platform"} << "" << false << false << true;
    QTest::newRow("a Qt flag given a value") << QStringList{"-reverse=1"} << "" << false << false << true;
  }

  void the_program_lists_its_options() {
    QProcess vemlink;
    vemlink.start(VEM_BIN_DIR "/vemlink", {"--help"});
    // False on a timeout and also when the program could not be started.
    QVERIFY(vemlink.waitForFinished(20000));
    QCOMPARE(vemlink.exitCode(), 0);
    const QString out = QString::fromUtf8(vemlink.readAllStandardOutput());
    QVERIFY(out.contains("--device SPEC"));
    QVERIFY(out.contains("--help"));
    QVERIFY(out.contains("emu:CARD.img[,DISK.img]"));
  }

  // Without a display the window cannot open: the program says how to start it and fails, it
  // does not abort; --version needs no display at all.
  void without_a_display_it_says_how_to_start() {
    QFETCH(QString, display);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, says);
    QProcess vemlink;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child would otherwise inherit the display or platform plugin of the test run and could
    // open its window.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    // An empty column leaves DISPLAY unset, which differs from setting it to an empty string.
    if (!display.isEmpty()) env.insert("DISPLAY", display);
    vemlink.setProcessEnvironment(env);
    vemlink.start(VEM_BIN_DIR "/vemlink", args);
    QVERIFY(vemlink.waitForFinished(20000));
    // Comes before the exit code, which means something only after a normal exit; an abort would
    // show here as CrashExit.
    QCOMPARE(vemlink.exitStatus(), QProcess::NormalExit);
    QCOMPARE(vemlink.exitCode(), code);
    // Both streams are joined, so a row need not say which one carries its text.
    const QString said = QString::fromUtf8(vemlink.readAllStandardOutput() + vemlink.readAllStandardError());
    QVERIFY2(said.contains(says), qPrintable(said));
  }
  void without_a_display_it_says_how_to_start_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("says");
    QTest::newRow("none named") << "" << QStringList{"--device", "emu:none.img"} << 1 << "xvfb-run -a vemlink";
    // Relies on no X server running as display 987 on the test machine.
    QTest::newRow("one that does not answer") << ":987" << QStringList{"--device", "emu:none.img"} << 1 << "xvfb-run -a vemlink";
    QTest::newRow("--version") << "" << QStringList{"--version"} << 0 << "vemlink " VEM_VERSION;
    // Code 2 rather than 1: the bad option is reported even though there is no display either.
    QTest::newRow("--bogus") << "" << QStringList{"--bogus"} << 2 << "unknown option '--bogus'";
  }

  void a_bad_line_ends_with_its_reason() {
    QProcess vemlink;
    vemlink.start(VEM_BIN_DIR "/vemlink", {"--device"});
    QVERIFY(vemlink.waitForFinished(20000));
    QCOMPARE(vemlink.exitCode(), 2);
    QVERIFY(QString::fromUtf8(vemlink.readAllStandardError()).contains("--device needs a SPEC"));
  }
};

QTEST_MAIN(OptionsTest)
#include "options_test.moc"
