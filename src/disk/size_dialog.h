#pragma once
// The size confirmation dialog (TForm3): shows the offered partition size in MiB and steps it by
// one eighth of the largest allowed size. The size travels in Part_secs / Part_secs_max.

#include <cstdint>
#include <string>

namespace vem {

struct DriveState;

class SizeDialog {
 public:
  static constexpr int kAccept = 6;  // "FORMATOWANIE !"
  static constexpr int kStop = 7;    // "STOP"

  explicit SizeDialog(DriveState& drive) : drive_(drive) {}

  // Reads: Part_secs_max, Part_secs. Leaves: the step, the size text.
  void FormShow();      // on each showing: the step from the largest size, the size text
  // Reads: Part_secs_max. Leaves: Part_secs, the size text.
  void Button3Click();  // "+": one step larger, never past Part_secs_max
  // Reads: Part_secs. Leaves: Part_secs, the size text.
  void Button4Click();  // "-": one step smaller while more than two steps remain

  // The dialog's Label1: whole MiB followed by "MB Formatowac ?".
  const std::string& label() const { return label_; }
  std::uint32_t size_step() const { return size_step_; }

  // What the presses left, back to its start (Session::reset).
  void reset() {
    size_step_ = 0;
    label_.clear();
  }

 private:
  void show_size();

  DriveState& drive_;
  std::uint32_t size_step_ = 0;
  std::string label_;
};

}  // namespace vem
