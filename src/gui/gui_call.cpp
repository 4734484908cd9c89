/*
 * Sets the flag under the mutex, then wakes every run() still waiting.
 */
#include "gui/gui_call.h"

namespace vem::gui {

void GuiCall::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  done_.notify_all();
}

bool GuiCall::closed() {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace vem::gui
