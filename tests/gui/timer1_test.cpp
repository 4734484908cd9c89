// Timer1 follows the Form model's period and restarts.

#include <QSignalSpy>
#include <QTest>

#include "model/form_model.h"
#include "gui/timer1.h"

using namespace vem;
using namespace vem::gui;

class Timer1Test : public QObject {
  Q_OBJECT

 private slots:
  void ticks_at_the_tables_period_from_the_start() {
    Timer1 timer;
    QVERIFY(timer.active());
    QCOMPARE(timer.period(), 1000);
  }

  void takes_a_new_period_and_restarts_only_on_a_restart() {
    FormModel form;
    Timer1 timer;
    timer.follow(form);
    const int starts = timer.starts();
    QCOMPARE(starts, 1);  // the model has not restarted it: the count goes on

    form.set_timer_period(20000);
    timer.follow(form);
    QCOMPARE(timer.period(), 20000);
    QCOMPARE(timer.starts(), starts + 1);

    form.set_timer_period(20000);  // the same period again
    timer.follow(form);
    QCOMPARE(timer.starts(), starts + 1);
    QVERIFY(timer.active());

    form.set_timer_period(0);
    timer.follow(form);
    QVERIFY(!timer.active());
  }

  void each_tick_is_signalled() {
    FormModel form;
    Timer1 timer;
    form.set_timer_period(5);
    timer.follow(form);
    QSignalSpy ticks(&timer, &Timer1::tick);
    QVERIFY(ticks.wait(5000));
    QTRY_VERIFY(ticks.count() >= 2);
    QCOMPARE(ticks.at(1).at(0).toULongLong(), form.timer_restarts());  // the count it belongs to
  }
};

QTEST_MAIN(Timer1Test)
#include "timer1_test.moc"
