#pragma once
// The dispatch table: handlers found by their names ("Button19Click", "ListBox1Click").

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace vem {

class HandlerTable {
 public:
  using Handler = std::function<void()>;
  void add(std::string_view name, Handler handler) { handlers_[std::string(name)] = std::move(handler); }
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
