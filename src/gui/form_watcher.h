#pragma once
// Carries the Form model's change notices to the GUI thread. The model tells its observers on
// whichever thread made the change (mostly the worker); the watcher gathers the names of the
// changed controls and emits changed(name) once per name on the GUI thread, so a run of changes
// made while the GUI was busy costs one repaint of each control, not one per change.

#include <QObject>
#include <QString>
#include <memory>

namespace vem {
class FormModel;
}

namespace vem::gui {

class FormWatcher : public QObject {
  Q_OBJECT
 public:
  // Lives on the thread that creates it (the GUI thread). It must go before the model does.
  explicit FormWatcher(FormModel& form, QObject* parent = nullptr);
  ~FormWatcher() override;

  FormModel& form() { return form_; }

 signals:
  void changed(const QString& control);

 private:
  struct Pending;  // shared with the observer, which may still run while the watcher goes
  void flush();

  FormModel& form_;
  std::shared_ptr<Pending> pending_;
  int observer_ = 0;
};

}  // namespace vem::gui
