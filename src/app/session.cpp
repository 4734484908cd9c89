#include "app/session.h"

namespace vem {

Session::Session(Ui& ui, std::unique_ptr<Driver> driver)
    : state_(std::make_unique<State>()),
      ui_(ui),
      driver_(std::move(driver)),
      env_{*state_, form_, ui_},
      link_(env_, *driver_),
      shell_(env_, link_),
      buffers_(env_, link_),
      sectors_(env_, link_, buffers_),
      ident_(env_, link_),
      raw_files_(env_, buffers_, sectors_),
      pc_list_(env_) {
  shell_.register_handlers(handlers_);
  buffers_.register_handlers(handlers_);
  ident_.register_handlers(handlers_);
  raw_files_.register_handlers(handlers_);
  pc_list_.register_handlers(handlers_);
  shell_.start_up({});
}

}  // namespace vem
