/*
 * Narrows Qt's focus, mouse and key events to those a person made on the control itself, and emits
 * them as signals. The base class handles an event before the signal goes out, except for Return
 * and Delete, so receivers find the selection and focus already updated. Freezing needs two gates,
 * one for the mouse and one for the keyboard.
 */
#include "gui/widgets.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <vector>

namespace vem::gui {
namespace {

// A focus change that comes from the whole window being (de)activated, or from a popup, is not
// a move between the window's controls.
bool moved_between_controls(const QFocusEvent* event) {
  const Qt::FocusReason r = event->reason();
  return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && r != Qt::MenuBarFocusReason;
}

// One flag per row, so that two snapshots compare by value.
std::vector<bool> selection_of(const QListWidget& list) {
  std::vector<bool> sel(static_cast<std::size_t>(list.count()));
  for (int i = 0; i < list.count(); ++i) sel[static_cast<std::size_t>(i)] = list.item(i)->isSelected();
  return sel;
}

}  // namespace

void EditBox::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (moved_between_controls(event)) emit entered();
}

void EditBox::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (moved_between_controls(event)) emit exited();
}

void EditBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QLineEdit::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) emit double_clicked();
}

// Mouse events reach the item view through its viewport, so taking them here also keeps
// mouseReleaseEvent() from emitting while frozen.
bool ListBox::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      if (frozen_) return true;  // taken, so the selection stays; the wheel still scrolls
      break;
    default: break;
  }
  return QListWidget::viewportEvent(event);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
  QListWidget::mouseReleaseEvent(event);
  // indexAt() is invalid in the empty area below the last item, so a release there emits nothing.
  if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid()) emit clicked_by_person();
}

void ListBox::keyPressEvent(QKeyEvent* event) {
  if (frozen_) return event->accept();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      emit return_pressed();
      return event->accept();
    case Qt::Key_Delete:
      emit delete_pressed();
      return event->accept();
    default: break;
  }
  const int row = currentRow();
  // Taken before the base class moves anything. Down from row 2 to row 3 signals; Down on the last
  // row changes nothing and stays silent. Flags are compared too, since a key can toggle an item
  // without moving the current row.
  const std::vector<bool> before = selection_of(*this);
  QListWidget::keyPressEvent(event);
  if (row != currentRow() || before != selection_of(*this)) emit clicked_by_person();
}

}  // namespace vem::gui
