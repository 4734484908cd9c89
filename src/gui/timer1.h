#pragma once
// Timer1 as a QTimer that follows the Form model: it ticks from the moment it exists at the
// table's period; follow() takes the model's period, and restarts the count only when the model
// says the timer was restarted (setting the period it already has is not a restart).

#include <QObject>
#include <QTimer>
#include <cstdint>

namespace vem {
class FormModel;
}

namespace vem::gui {

class Timer1 : public QObject {
  Q_OBJECT
 public:
  explicit Timer1(QObject* parent = nullptr);

  void follow(const FormModel& form);  // GUI thread

  int period() const { return timer_.interval(); }
  bool active() const { return timer_.isActive(); }
  int starts() const { return starts_; }  // how often the count began anew

 signals:
  // count: the model's restart count this tick belongs to. A tick of an older count than the
  // model's is stale: the model restarted the timer after it fell due.
  void tick(quint64 count);

 private:
  void begin(int period);

  QTimer timer_;
  std::uint64_t restarts_seen_ = 0;
  int starts_ = 0;
};

}  // namespace vem::gui
