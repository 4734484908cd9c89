#pragma once
// Runs a piece of work on the GUI thread for another thread and waits for its result: the
// worker's way of showing a dialog. Once closed (the window is going), every call returns its
// fallback at once, so a worker can never hang on a GUI thread that has stopped listening.

#include <QObject>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vem::gui {

class GuiCall {
 public:
  GuiCall() : context_(std::make_unique<QObject>()) {}  // on the GUI thread

  // fn runs on the GUI thread; the caller waits for it unless the carrier is closed meanwhile.
  template <typename R>
  R run(std::function<R()> fn, R fallback);

  // Answers every waiting and later call with its fallback. Any thread.
  void close();
  bool closed();

 private:
  std::unique_ptr<QObject> context_;  // posted work dies with it
  std::mutex mutex_;
  std::condition_variable done_;
  bool closed_ = false;
};

template <typename R>
R GuiCall::run(std::function<R()> fn, R fallback) {
  if (QThread::currentThread() == context_->thread()) return closed() ? fallback : fn();
  struct Slot {
    std::optional<R> value;
  };
  auto slot = std::make_shared<Slot>();
  {
    std::lock_guard lock(mutex_);
    if (closed_) return fallback;
  }
  QMetaObject::invokeMethod(
      context_.get(),
      [this, slot, fn = std::move(fn)] {
        if (closed()) return;
        R value = fn();
        {
          std::lock_guard lock(mutex_);
          slot->value = std::move(value);
        }
        done_.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(mutex_);
  // Unbounded only while a person has a dialog open; close() ends it.
  done_.wait(lock, [&] { return slot->value.has_value() || closed_; });
  return slot->value ? std::move(*slot->value) : std::move(fallback);
}

}  // namespace vem::gui
