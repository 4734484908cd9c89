// vemlink's command line: the options it reads, and --help from the built program.

#include <QProcess>
#include <QTest>

#include "gui/options.h"

using namespace vem::gui;

class OptionsTest : public QObject {
  Q_OBJECT

 private slots:
  void reads_the_line() {
    QFETCH(QStringList, args);
    QFETCH(QString, device);
    QFETCH(bool, help);
    QFETCH(bool, error);
    std::vector<std::string> argv;
    for (const QString& a : args) argv.push_back(a.toStdString());
    const Options o = parse_options(argv);
    QCOMPARE(QString::fromStdString(o.device), device);
    QCOMPARE(o.help, help);
    QCOMPARE(!o.error.empty(), error);
  }
  void reads_the_line_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("error");
    QTest::newRow("nothing") << QStringList{} << "" << false << false;
    QTest::newRow("device") << QStringList{"--device", "emu:a.img,b.img"} << "emu:a.img,b.img" << false << false;
    QTest::newRow("device=") << QStringList{"--device=/dev/ttyUSB0"} << "/dev/ttyUSB0" << false << false;
    QTest::newRow("help") << QStringList{"--help"} << "" << true << false;
    QTest::newRow("-h") << QStringList{"-h"} << "" << true << false;
    QTest::newRow("Qt's own") << QStringList{"-platform", "offscreen", "--device", "ftdi:1"} << "ftdi:1" << false << false;
    QTest::newRow("device without SPEC") << QStringList{"--device"} << "" << false << true;
    QTest::newRow("empty device=") << QStringList{"--device="} << "" << false << true;
  }

  void the_program_lists_its_options() {
    QProcess vemlink;
    vemlink.start(VEM_BIN_DIR "/vemlink", {"--help"});
    QVERIFY(vemlink.waitForFinished(20000));
    QCOMPARE(vemlink.exitCode(), 0);
    const QString out = QString::fromUtf8(vemlink.readAllStandardOutput());
    QVERIFY(out.contains("--device SPEC"));
    QVERIFY(out.contains("--help"));
    QVERIFY(out.contains("emu:CARD.img[,DISK.img]"));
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
