/*
 * Restarts a QTimer when the model's restart count changes, and stamps each tick with the last
 * count seen.
 */
#include "gui/timer1.h"

#include <algorithm>

#include "model/form_model.h"

namespace vem::gui {
namespace {

// Without a timer row the period is 0, which leaves the timer stopped.
int table_period() {
  const auto& table = control_table();
  auto it = std::find_if(table.begin(), table.end(), [](const ControlSpec& c) { return c.kind == Kind::timer; });
  return it == table.end() ? 0 : it->timer_ms;
}

}  // namespace

Timer1::Timer1(QObject* parent) : QObject(parent) {
  connect(&timer_, &QTimer::timeout, this, [this] { emit tick(restarts_seen_); });
  begin(table_period());
}

void Timer1::begin(int period) {
  ++starts_;
  if (period > 0) timer_.start(period);
  else timer_.stop();  // a period of 0 ms never ticks
}

void Timer1::follow(const FormModel& form) {
  // Read before the period: a restart between the two reads is caught by the next follow().
  const std::uint64_t restarts = form.timer_restarts();
  if (restarts == restarts_seen_) return;
  restarts_seen_ = restarts;
  begin(form.timer_period());
}

}  // namespace vem::gui
