#include "app/session.h"

#include <memory>
#include <new>

#include "disk/boot_sector.h"

namespace vem {

Session::Session(Ui& ui, std::unique_ptr<Driver> driver)
    : state_(std::make_unique<State>()),
      form_(std::make_unique<FormModel>()),
      ui_(ui),
      driver_(std::move(driver)),
      env_{*state_, *form_, ui_, outcome_},
      size_dialog_(state_->drive),
      link_(env_.core(), *driver_),
      shell_(env_, link_),
      buffers_(env_.core(), link_),
      sectors_(env_.core(), link_, buffers_),
      ident_(env_.core(), link_),
      raw_files_(env_.core(), buffers_, sectors_),
      chs_(*state_),
      names_(env_),
      directory_(env_, sectors_, names_),
      lookup_(env_, names_),
      allocation_(env_),
      writeback_(env_, sectors_),
      navigation_(env_, sectors_, directory_, lookup_),
      mount_(env_.core(), sectors_, directory_, allocation_),
      new_names_(env_, lookup_),
      deletion_(env_, directory_, lookup_, writeback_, allocation_),
      make_dir_(env_, sectors_, directory_, lookup_, new_names_, writeback_, allocation_),
      rename_(env_, sectors_, directory_, lookup_, new_names_, writeback_, allocation_, deletion_),
      quick_format_(env_.core(), sectors_, directory_, writeback_, mount_, clock_),
      new_partition_(env_.core(), sectors_, ident_, chs_, quick_format_, mount_, clock_),
      disk_buttons_(env_, ident_, mount_, new_partition_, quick_format_, size_dialog_),
      pc_list_(env_),
      copy_to_pc_(env_, sectors_, pc_list_),
      copy_to_rec_(env_, sectors_, directory_, lookup_, new_names_, deletion_, writeback_, allocation_),
      tree_copy_(env_, sectors_, lookup_, navigation_, make_dir_, copy_to_pc_, copy_to_rec_),
      exchange_buttons_(env_, tree_copy_, pc_list_, allocation_),
      wav_files_(env_.core()),
      link_buttons_(env_, buffers_),
      media_buttons_(env_, raw_files_, wav_files_) {
  link_.set_progress(link_buttons_.progress());
  sectors_.set_progress(link_buttons_.progress());
  raw_files_.set_progress(media_buttons_.raw_progress());
  wav_files_.set_progress(media_buttons_.wav_progress());
  shell_.register_handlers(handlers_);
  link_buttons_.register_handlers(handlers_);
  media_buttons_.register_handlers(handlers_);
  navigation_.register_handlers(handlers_);
  deletion_.register_handlers(handlers_);
  make_dir_.register_handlers(handlers_);
  disk_buttons_.register_handlers(handlers_);
  ident_.set_progress(disk_buttons_);
  mount_.set_progress(disk_buttons_);
  quick_format_.set_progress(disk_buttons_);
  new_partition_.set_progress(disk_buttons_);
  pc_list_.register_handlers(handlers_);
  exchange_buttons_.register_handlers(handlers_);  // ">" and "<"
  start_up();
}

void Session::start_up() {
  shell_.start_up([this] { Zrob_Bootsector(state_->Boot_sec); });
}

void Session::reset() {
  form_->restart();
  // The start values in place: PC files still open are closed, every field and buffer is as a
  // new State's. Default-initialised: every member has its start value written in, and the
  // megabytes of buffers are zeroed once rather than first as a whole and then member by member.
  std::destroy_at(state_.get());
  ::new (static_cast<void*>(state_.get())) State;
  outcome_ = Outcome{};
  size_dialog_.reset();
  link_.reset();
  sectors_.reset();
  ident_.reset();
  directory_.reset();
  navigation_.reset();
  mount_.reset();
  deletion_.reset();
  make_dir_.reset();
  rename_.reset();
  quick_format_.reset();
  new_partition_.reset();
  copy_to_pc_.reset();
  copy_to_rec_.reset();
  tree_copy_.reset();
  wav_files_.reset();
  start_up();
}

bool Session::dispatch(std::string_view handler) {
  bool found = false;
  run(handler, [&] { found = handlers_.run(handler); });
  return found;
}

void Session::run(std::string_view what, const std::function<void()>& operation) {
  if (dispatch_depth_ == 0) {
    outcome_ = Outcome{};
    outcome_.handler = what;
  }
  ++dispatch_depth_;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{dispatch_depth_};
  operation();
}

}  // namespace vem
