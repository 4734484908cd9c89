#include "gui/form_watcher.h"

#include <QMetaObject>
#include <mutex>
#include <set>
#include <string>

#include "model/form_model.h"

namespace vem::gui {

struct FormWatcher::Pending {
  std::mutex mutex;
  FormWatcher* target = nullptr;              // null once the watcher is gone
  std::set<std::string, std::less<>> names;  // changed since the last flush

  void note(std::string_view control) {
    std::lock_guard lock(mutex);
    if (!target) return;
    const bool first = names.empty();
    names.emplace(control);
    // One flush is on its way as long as names are waiting; it takes all of them.
    if (first) QMetaObject::invokeMethod(target, &FormWatcher::flush, Qt::QueuedConnection);
  }
};

FormWatcher::FormWatcher(FormModel& form, QObject* parent)
    : QObject(parent), form_(form), pending_(std::make_shared<Pending>()) {
  pending_->target = this;
  observer_ = form_.observe([pending = pending_](std::string_view control) { pending->note(control); });
}

FormWatcher::~FormWatcher() {
  form_.unobserve(observer_);
  std::lock_guard lock(pending_->mutex);
  pending_->target = nullptr;
}

void FormWatcher::flush() {
  std::set<std::string, std::less<>> names;
  {
    std::lock_guard lock(pending_->mutex);
    names.swap(pending_->names);
  }
  for (const std::string& name : names) emit changed(QString::fromStdString(name));
}

}  // namespace vem::gui
