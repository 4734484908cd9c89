#pragma once
// The size confirmation dialog TForm3 as its own modal window: the offered size in a large font,
// "+" and "-" to step it, "FORMATOWANIE !" (modal result 6) and "STOP" (7). Closing it any other
// way gives kClosed. The logic (the size, its step, the text) is the core's SizeDialog; the
// window is made once and shows whichever SizeDialog it is given.

#include <QDialog>

namespace vem {
class SizeDialog;
}

class QLabel;
class QPushButton;

namespace vem::gui {

class SizeDialogWindow : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kClosed = 2;  // the cancel result: neither 6 nor 7

  explicit SizeDialogWindow(QWidget* parent = nullptr);

  // Shows the dialog modally for this size; returns 6, 7 or kClosed.
  int show_for(SizeDialog& dialog);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void show_size();

  SizeDialog* dialog_ = nullptr;
  QLabel* label_;
  QPushButton *accept_, *stop_, *plus_, *minus_;
};

}  // namespace vem::gui
