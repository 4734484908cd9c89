#pragma once
// The dispatch table: handlers found by their names ("Button19Click", "ListBox1Click").

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vem {

class HandlerTable {
 public:
  using Handler = std::function<void()>;
  // Each name has one handler: a second registration is a wiring fault, refused at start-up
  // rather than left to whichever came last.
  void add(std::string_view name, Handler handler) {
    if (!handlers_.emplace(std::string(name), std::move(handler)).second)
      throw std::logic_error("the handler " + std::string(name) + " is registered twice");
  }
  bool has(std::string_view name) const { return handlers_.find(name) != handlers_.end(); }
  // Runs the handler; a name without one (a control whose behaviour is not built) does nothing.
  bool run(std::string_view name) const {
    auto it = handlers_.find(name);
    if (it == handlers_.end()) return false;
    it->second();
    return true;
  }

 private:
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace vem
