/*
 * Steps the offered size by an eighth of the largest one; FormShow must run first, since until
 * then the step is 0 and the buttons change no size.
 */
#include "disk/size_dialog.h"

#include "model/state.h"

namespace vem {

void SizeDialog::show_size() { label_ = std::to_string(drive_.Part_secs >> 11) + "MB Formatowac ?"; }

void SizeDialog::FormShow() {
  size_step_ = drive_.Part_secs_max >> 3;
  show_size();
}

void SizeDialog::Button3Click() {
  if (drive_.Part_secs_max - size_step_ >= drive_.Part_secs) drive_.Part_secs += size_step_;
  show_size();
}

void SizeDialog::Button4Click() {
  if (2 * size_step_ < drive_.Part_secs) drive_.Part_secs -= size_step_;
  show_size();
}

}  // namespace vem
