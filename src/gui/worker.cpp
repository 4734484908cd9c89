#include "gui/worker.h"

#include <algorithm>
#include <exception>

#include "base/cp1250.h"
#include "app/session.h"
#include "model/ui.h"

namespace vem::gui {

Worker::Worker(Factory make_session, Hooks hooks, std::vector<std::string> stop_interrupts)
    : make_session_(std::move(make_session)), hooks_(std::move(hooks)), stop_interrupts_(std::move(stop_interrupts)) {}

void Worker::start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
}

Worker::~Worker() { shutdown(); }

void Worker::push(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void Worker::post(std::string handler) { push({std::move(handler), false, {}, {}}); }

void Worker::post_task(Task task) { push({{}, false, std::move(task), {}}); }

void Worker::post_interrupt(std::string handler, bool coalesce, Check still_due) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    auto waiting = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.interrupt && j.handler == handler; });
    if (coalesce && waiting != jobs_.end()) {
      waiting->still_due = std::move(still_due);  // the waiting one stands for the newest
      return;
    }
    jobs_.push_back({std::move(handler), true, {}, std::move(still_due)});
  }
  wake_.notify_one();
}

void Worker::request_stop() {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      stopping_ = true;
      // The clicks that wait go; the interrupts stay for the running handler's pause (EXIT
      // among them, which still has the files and the device to close).
      std::erase_if(jobs_, [](const Job& j) { return !j.interrupt; });
      for (const std::string& handler : stop_interrupts_) jobs_.push_back({handler, true, {}, {}});
    }
  }
  wake_.notify_one();
}

void Worker::shutdown() {
  request_stop();
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void Worker::deliver_interrupts() {
  if (delivering_ || !session_) return;  // an interrupt's own pause point delivers nothing more
  delivering_ = true;
  for (;;) {
    Job job;
    {
      std::lock_guard lock(mutex_);
      auto it = std::find_if(jobs_.begin(), jobs_.end(), [](const Job& j) { return j.interrupt; });
      if (it == jobs_.end()) break;
      job = std::move(*it);
      jobs_.erase(it);
    }
    run(job);
  }
  delivering_ = false;
}

void Worker::build_session() {
  try {
    session_ = make_session_();
  } catch (const std::exception& e) {
    if (hooks_.failed) hooks_.failed(e.what());
    return;
  }
  if (hooks_.ready) hooks_.ready(*session_);
}

void Worker::run(const Job& job) {
  // A handler that throws is reported and the program goes on, as between window messages.
  try {
    if (job.still_due && !job.still_due(*session_)) return;
    if (job.task) job.task(*session_);
    else session_->dispatch(job.handler);
  } catch (const std::exception& e) {
    session_->ui().message(from_utf8(e.what()));
  }
}

void Worker::loop() {
  build_session();
  bool busy = false;
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      if (busy && jobs_.empty()) {
        busy = false;
        lock.unlock();
        if (hooks_.busy) hooks_.busy(false);
        lock.lock();
      }
      // Once stopped, what waits in the queue is only for the running handler's pause points;
      // the interrupts no handler took are run when the worker ends.
      wake_.wait(lock, [&] { return ending_ || (!stopping_ && !jobs_.empty()); });
      if (ending_) break;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    if (!session_) continue;  // start-up failed: nothing can run
    if (!busy) {
      busy = true;
      if (hooks_.busy) hooks_.busy(true);
    }
    run(job);
  }
  if (session_) deliver_interrupts();
  if (busy && hooks_.busy) hooks_.busy(false);
  session_.reset();  // the Session ends on the thread that built it
}

}  // namespace vem::gui
