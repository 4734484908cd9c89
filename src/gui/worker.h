#pragma once
// The worker: the one thread that owns the Session and runs every handler.
//
// Threading design of the window:
// - The GUI thread owns the widgets, Timer1's QTimer and every dialog. It never runs core code
//   that can wait on the link; it only reads and writes the Form model (which is locked inside).
// - The worker thread builds the Session (the start-up steps open the device), runs jobs one at a
//   time from a FIFO queue, and destroys the Session when it ends. A click, a selection change, a
//   focus change or a tick becomes a job that dispatches its handler by name.
// - A Ui call made on the worker (a message box, a file dialog, the size dialog) is carried to
//   the GUI thread and waited for (GuiCall); the GUI thread never waits for the worker while it
//   runs its event loop, so the two cannot block each other.
// - ABORT clicks and Timer1 ticks are interrupts: they wait in the same queue as other jobs, but
//   when the running handler reaches a pause point (Ui::process_messages) the worker takes them
//   out of the queue and runs them there, in the order they came, nested in that handler just as
//   pending window messages are handled during a pause. Other clicks wait for the operation to
//   end. When nothing runs, an interrupt is simply the next job. A tick that finds another tick
//   still waiting is dropped: ticks do not pile up. A tick that fell due before the handler
//   restarted Timer1 (the GUI had not yet heard of the restart) is dropped when its turn comes,
//   since a restart begins the count anew.
// - The busy hook tells the window when an operation starts and when the queue has run dry, so
//   it can disable the other controls (ABORT stays usable) and enable them again.
// - EXIT is an interrupt as well: clicked during a copy it runs at the copy's next pause, between
//   files, and closes the files and the device there. Its quit then calls request_stop(), which
//   drops the waiting clicks and queues the stop interrupts (ABORT and a tick): they are run in
//   the same pause, so the copy or timed collection ends at once instead of going on with a closed
//   device. Closing the window posts EXIT in the same way.
// - shutdown() requests the stop, lets the thread end and joins it: interrupts that no pause took
//   (an EXIT posted while nothing ran, just before the end) are run first, then the Session ends.
//   Until then the Session stays, so the window can go on showing its model.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vem {
class Session;
}

namespace vem::gui {

class Worker {
 public:
  using Factory = std::function<std::unique_ptr<Session>()>;
  using Task = std::function<void(Session&)>;
  using Check = std::function<bool(Session&)>;
  // Every hook runs on the worker thread.
  struct Hooks {
    std::function<void(Session&)> ready;             // the Session is built
    std::function<void(const std::string&)> failed;  // building it threw; nothing will run
    std::function<void(bool)> busy;                  // an operation starts / the queue is empty
  };

  // stop_interrupts: what request_stop() hands a running handler at its next pause point.
  Worker(Factory make_session, Hooks hooks, std::vector<std::string> stop_interrupts = {});
  ~Worker();  // shutdown()
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void start();                    // starts the thread, which first builds the Session
  void post(std::string handler);  // runs the handler in turn
  // ABORT or a tick: also run at the running handler's next pause point. With coalesce, it is
  // merged into the same interrupt if that is already waiting (taking this one's still_due);
  // when its turn comes it runs only if still_due (if given) says so.
  void post_interrupt(std::string handler, bool coalesce, Check still_due = {});
  void post_task(Task task);  // any work on the Session, in turn
  // At a pause point of the running handler (worker thread): runs the waiting interrupts.
  void deliver_interrupts();
  // Runs no more clicks (they are dropped), and lets a running operation end at its next pause
  // point. Any thread.
  void request_stop();
  void shutdown();  // request_stop() and wait for the thread to end

 private:
  struct Job {
    std::string handler;  // empty for a task
    bool interrupt = false;
    Task task;
    Check still_due;
  };
  void push(Job job);
  void loop();
  void build_session();
  void run(const Job& job);

  Factory make_session_;
  Hooks hooks_;
  std::vector<std::string> stop_interrupts_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;  // no more jobs
  bool ending_ = false;    // the thread is to end (and the Session with it)
  // Worker thread only.
  std::unique_ptr<Session> session_;
  bool delivering_ = false;
  std::thread thread_;
};

}  // namespace vem::gui
