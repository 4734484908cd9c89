#pragma once
// The two widgets whose person-made events Qt does not report as such: an edit field that tells
// when a person moves the focus into or out of it or double-clicks it, and a list that tells when
// a person clicks an item or changes the selection from the keyboard, or presses Return or Delete
// on it, and can be frozen while an operation reads its selection.

#include <QLineEdit>
#include <QListWidget>

namespace vem::gui {

class EditBox : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;

 signals:
  void entered();
  void exited();
  void double_clicked();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class ListBox : public QListWidget {
  Q_OBJECT
 public:
  using QListWidget::QListWidget;

  // A frozen list takes no clicks or keys, so its selection stays; it still scrolls.
  void set_frozen(bool frozen) { frozen_ = frozen; }
  bool frozen() const { return frozen_; }

 signals:
  void clicked_by_person();
  void return_pressed();  // Return or Enter on the list
  void delete_pressed();  // the Delete key on the list

 protected:
  bool viewportEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool frozen_ = false;
};

}  // namespace vem::gui
