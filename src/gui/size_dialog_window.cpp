/*
 * Builds one reusable modal dialog whose buttons either end it with a result code or step the size
 * held by the core's SizeDialog. show_for() lends the window a SizeDialog for the length of
 * exec(); the show event lets that object prepare itself, and each step is followed by a fresh
 * read of its label. Outside show_for() the pointer is null.
 */
#include "gui/size_dialog_window.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "disk/size_dialog.h"
#include "gui/text.h"

namespace vem::gui {
namespace {
constexpr int kFontPixels = 11;
constexpr int kLabelPixels = 21;

QPushButton* button(QWidget* parent, const char* name, const char* caption, QRect place) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  b->setGeometry(place);
  return b;
}
}  // namespace

SizeDialogWindow::SizeDialogWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("TForm3");
  setWindowTitle("Form3");
  QFont font = QApplication::font();
  font.setPixelSize(kFontPixels);
  setFont(font);
  move(412, 316);
  resize(348, 135);
  label_ = new QLabel(this);
  label_->setObjectName("Label1");
  QFont large = font;
  large.setPixelSize(kLabelPixels);
  label_->setFont(large);
  label_->setGeometry(16, 16, 256, 49);
  // Created in tab order: Button1, Button2, Button3, Button4.
  accept_ = button(this, "Button1", "FORMATOWANIE !", {16, 88, 217, 33});
  stop_ = button(this, "Button2", "STOP", {248, 88, 81, 33});
  plus_ = button(this, "Button3", "+", {288, 8, 41, 33});
  minus_ = button(this, "Button4", "-", {288, 48, 41, 33});
  // Return and Space stop, as they do on the questions around this dialog: the partition is
  // written only when FORMATOWANIE ! itself is chosen.
  accept_->setAutoDefault(false);
  stop_->setDefault(true);
  connect(accept_, &QPushButton::clicked, this, [this] { done(SizeDialog::kAccept); });
  connect(stop_, &QPushButton::clicked, this, [this] { done(SizeDialog::kStop); });
  connect(plus_, &QPushButton::clicked, this, [this] {
    if (!dialog_) return;
    dialog_->Button3Click();
    show_size();
  });
  connect(minus_, &QPushButton::clicked, this, [this] {
    if (!dialog_) return;
    dialog_->Button4Click();
    show_size();
  });
}

int SizeDialogWindow::show_for(SizeDialog& dialog) {
  dialog_ = &dialog;
  const int result = exec();
  dialog_ = nullptr;
  // Escape or the window's close button ends exec() with QDialog's 0, which becomes kClosed (2); 6
  // and 7 pass through unchanged.
  return result == SizeDialog::kAccept || result == SizeDialog::kStop ? result : kClosed;
}

void SizeDialogWindow::showEvent(QShowEvent* event) {
  if (dialog_) {
    // FormShow() has to come before the label is read, or the text of the previous use would show.
    dialog_->FormShow();
    show_size();
  }
  QDialog::showEvent(event);
  // The window is reused, so focus could still sit on the button pressed last time; it starts on
  // STOP at each showing.
  stop_->setFocus(Qt::OtherFocusReason);
}

// Has no null check of its own: callers test dialog_ first.
void SizeDialogWindow::show_size() { label_->setText(qtext(dialog_->label())); }

}  // namespace vem::gui
