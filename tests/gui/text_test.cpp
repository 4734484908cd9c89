// The window's edge for texts: names from the card with control characters are shown as
// visible pictures, never as the characters themselves.

#include <QTest>

#include "gui/text.h"

using namespace vem::gui;

class TextTest : public QObject {
  Q_OBJECT

 private slots:
  void control_characters_become_pictures() {
    QFETCH(QByteArray, cp1250);
    QFETCH(bool, lines);
    QFETCH(QString, shown);
    // The length is passed explicitly, so the view does not depend on a terminating zero.
    QCOMPARE(qshown(std::string_view(cp1250.constData(), static_cast<std::size_t>(cp1250.size())), lines), shown);
  }
  void control_characters_become_pictures_data() {
    QTest::addColumn<QByteArray>("cp1250");
    QTest::addColumn<bool>("lines");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("Nagranie 1.wav") << false << QString("Nagranie 1.wav");
    // The literal is split because a hex escape takes every hex digit after it, and "d" is one.
    // The bytes A3, F3 and 9F are Ł, ó and ź.
    QTest::newRow("Polish") << QByteArray("\xA3\xF3" "d\x9F") << false << QString::fromUtf8("Łódź");
    QTest::newRow("escape sequence") << QByteArray("\x1b[31mred") << false << QString::fromUtf8("\u241b[31mred");
    QTest::newRow("line break in a name") << QByteArray("a\nb\r") << false << QString::fromUtf8("a\u240ab\u240d");
    // With lines set only the line feed survives; the carriage return still becomes U+240D.
    QTest::newRow("line break in a label") << QByteArray("a\nb\r") << true << QString::fromUtf8("a\nb\u240d");
    // Pictures lie at 0x2400 plus the code, so 0x07 gives U+2407, but DEL (0x7f) has its own at
    // U+2421.
    QTest::newRow("bell and DEL") << QByteArray("x\x07\x7f") << false << QString::fromUtf8("x\u2407\u2421");
  }
};

QTEST_GUILESS_MAIN(TextTest)
#include "text_test.moc"
