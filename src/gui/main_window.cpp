#include "gui/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <utility>

#include "gui/text.h"
#include "gui/widgets.h"
#include "model/controls.h"

namespace vem::gui {
namespace {

constexpr int kLockDelayMs = 150;   // operations shorter than this leave the controls as they are
constexpr int kFontPixels = 11;     // the window's font, which the control sizes are made for
constexpr int kListFontPixels = 13; // the lists' fixed-pitch font

QString table_text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

const HandlerRef* handler_for(const ControlSpec& spec, Event event) {
  auto it = std::find_if(spec.handlers.begin(), spec.handlers.end(), [&](const HandlerRef& h) { return h.event == event; });
  return it == spec.handlers.end() ? nullptr : &*it;
}

// Controls that only show something: they stay drawn as usable, so that the status can be read
// while an operation changes it.
bool shows_only(Kind kind) { return kind == Kind::label || kind == Kind::progress_bar || kind == Kind::bevel; }

// What a person may press while an operation runs: ABORT, and EXIT, which ends the program at the
// operation's next pause.
bool usable_while_busy(std::string_view control) { return control == ctl::Button20 || control == ctl::Button3; }

// A font of fontconfig's choice for a generic family ("sans-serif", "monospace"): the same
// look wherever the fonts of the set-up are installed, whatever the desktop's theme says.
QFont generic_font(const char* family, QFont::StyleHint hint, int pixels) {
  QFont f{QString::fromLatin1(family)};
  f.setStyleHint(hint, QFont::PreferMatch);
  f.setFixedPitch(hint == QFont::Monospace);
  f.setPixelSize(pixels);
  return f;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  const FormSpec& form = main_form_spec();
  setObjectName(table_text(form.name));
  setWindowTitle(table_text(form.caption));
  QFont font = generic_font("sans-serif", QFont::SansSerif, kFontPixels);
  font.setStretch(QFont::SemiCondensed);  // captions were made for a narrow font
  setFont(font);
  move(form.place.left, form.place.top);
  // The controls stand at fixed places: the window can be neither shrunk over them nor grown.
  setFixedSize(form.place.width, form.place.height);
  for (const ControlSpec& spec : control_table()) build(spec);
  // Labels and bevels are drawn beneath the other controls, bevels lowest of all.
  for (Kind beneath : {Kind::label, Kind::bevel})
    for (auto& [name, e] : entries_)
      if (e.spec->kind == beneath) e.widget->lower();
  // Nothing is usable until there is a model to work on.
  lock_delay_.setSingleShot(true);
  connect(&lock_delay_, &QTimer::timeout, this, [this] {
    if (busy_) lock(true);
  });
  for (auto& [name, e] : entries_) apply_enabled(e);
}

MainWindow::~MainWindow() {
  // The controls outlive this part of the window: their last signals must not reach it.
  for (auto& [name, e] : entries_) e.widget->disconnect(this);
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!placed_) {
    placed_ = true;
    keep_on_screen();
    // Once more when the desktop has put its frame around the window.
    QTimer::singleShot(0, this, [this] { keep_on_screen(); });
  }
}

// The designed place may leave the window's bottom under a small screen's panel (1366 x 768):
// it is moved just as far as it takes to be seen whole.
void MainWindow::keep_on_screen() {
  const QScreen* s = screen();
  if (!s) return;
  const QRect avail = s->availableGeometry();
  const QRect frame = frameGeometry();
  const int x = std::max(avail.left(), std::min(frame.left(), avail.right() + 1 - frame.width()));
  const int y = std::max(avail.top(), std::min(frame.top(), avail.bottom() + 1 - frame.height()));
  if (x != frame.left() || y != frame.top()) move(pos() + QPoint(x - frame.left(), y - frame.top()));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  emit closing();
  QWidget::closeEvent(event);
}

void MainWindow::build(const ControlSpec& spec) {
  QWidget* w = nullptr;
  switch (spec.kind) {
    case Kind::button: w = make_button(spec); break;
    case Kind::edit: w = make_edit(spec); break;
    case Kind::label: {
      auto* label = new QLabel(table_text(spec.caption), this);
      label->setTextFormat(Qt::PlainText);  // a name from the card that looks like markup stays text
      w = label;
      break;
    }
    case Kind::combo_box: w = make_combo(spec); break;
    case Kind::list_box: w = make_list(spec); break;
    case Kind::progress_bar: {
      auto* bar = new QProgressBar(this);
      bar->setRange(0, 100);
      bar->setTextVisible(false);
      w = bar;
      break;
    }
    case Kind::bevel: {
      auto* frame = new QFrame(this);
      frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
      frame->setAttribute(Qt::WA_TransparentForMouseEvents);
      w = frame;
      break;
    }
    case Kind::open_dialog:
    case Kind::save_dialog:
    case Kind::timer: return;  // no widget of their own
  }
  w->setObjectName(table_text(spec.name));
  Entry& e = entries_[std::string(spec.name)];
  e.spec = &spec;
  e.widget = w;
  if (spec.kind == Kind::label) {
    w->move(spec.place.left, spec.place.top);
    w->adjustSize();
    e.right_edge = spec.place.left + w->width();
    if (spec.right_aligned) static_cast<QLabel*>(w)->setAlignment(Qt::AlignRight | Qt::AlignTop);
  } else {
    w->setGeometry(spec.place.left, spec.place.top, spec.place.width, spec.place.height);
  }
  for (std::string_view item : spec.items) e.items.emplace_back(from_utf8(item));
}

QWidget* MainWindow::make_button(const ControlSpec& spec) {
  auto* b = new QPushButton(table_text(spec.caption), this);
  if (spec.bold) {
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
  }
  connect(b, &QPushButton::clicked, this, [this, &spec] { request(spec, Event::click); });
  return b;
}

QWidget* MainWindow::make_edit(const ControlSpec& spec) {
  auto* edit = new EditBox(table_text(spec.caption), this);
  edit->home(false);
  connect(edit, &QLineEdit::textEdited, this, [this, &spec] { edit_typed(spec); });
  connect(edit, &EditBox::entered, this, [this, &spec] { edit_focus(spec, Event::enter); });
  connect(edit, &EditBox::exited, this, [this, &spec] { edit_focus(spec, Event::exit); });
  connect(edit, &EditBox::double_clicked, this, [this, &spec] {
    if (person_events()) request(spec, Event::dbl_click);
  });
  return edit;
}

QWidget* MainWindow::make_combo(const ControlSpec& spec) {
  auto* combo = new QComboBox(this);
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  for (std::string_view item : spec.items) combo->addItem(table_text(item));
  combo->setEditText(table_text(spec.caption));
  connect(combo, &QComboBox::activated, this, [this, &spec](int index) { combo_chosen(spec, index); });
  connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this, &spec](const QString& t) { combo_typed(spec, t); });
  return combo;
}

QWidget* MainWindow::make_list(const ControlSpec& spec) {
  auto* list = new ListBox(this);
  if (spec.multi_select) list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  if (spec.fixed_pitch) list->setFont(generic_font("monospace", QFont::Monospace, kListFontPixels));
  list->setUniformItemSizes(true);
  connect(list, &QListWidget::itemSelectionChanged, this, [this, &spec] { list_changed(spec); });
  connect(list, &QListWidget::currentRowChanged, this, [this, &spec] { list_changed(spec); });
  connect(list, &ListBox::clicked_by_person, this, [this, &spec] {
    if (!person_events()) return;
    list_changed(spec);
    request(spec, Event::click);
  });
  if (spec.name == ctl::ListBox1) {
    // Return opens the focused item as a double click does; Delete asks, then presses DEL.
    connect(list, &ListBox::return_pressed, this, [this, &spec] {
      if (!person_events()) return;
      list_changed(spec);
      emit open_requested();
    });
    connect(list, &ListBox::delete_pressed, this, [this] {
      auto del = entries_.find(ctl::Button10);
      if (person_events() && del != entries_.end() && del->second.widget->isEnabled()) emit delete_requested();
    });
  }
  return list;
}

QWidget* MainWindow::control(std::string_view name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : it->second.widget;
}

void MainWindow::attach(FormModel& form) {
  form_ = &form;
  for (auto& [name, e] : entries_) refresh(QString::fromStdString(name));
}

void MainWindow::detach() { form_ = nullptr; }

void MainWindow::refresh(const QString& control) {
  if (!form_) return;
  auto it = entries_.find(control.toStdString());
  if (it == entries_.end()) return;  // the dialogs and the timer have no widget
  applying_ = true;
  apply(it->second, form_->snapshot(it->first));
  applying_ = false;
}

void MainWindow::show_text(Entry& e, const QString& text) {
  if (e.spec->kind == Kind::label) {
    auto* label = static_cast<QLabel*>(e.widget);
    if (label->text() == text) return;
    label->setText(text);
    label->adjustSize();
    if (e.spec->right_aligned) label->move(e.right_edge - label->width(), e.spec->place.top);
  } else if (auto* b = qobject_cast<QPushButton*>(e.widget); b && b->text() != text) {
    b->setText(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(e.widget); edit && edit->text() != text) {
    edit->setText(text);
    edit->home(false);  // a text longer than the field shows its beginning
  }
}

void MainWindow::apply(Entry& e, const ControlState& s) {
  switch (e.spec->kind) {
    case Kind::button:
    case Kind::edit: show_text(e, qtext(s.text)); break;
    case Kind::label: show_text(e, qshown(s.text, true)); break;
    case Kind::combo_box: {
      auto* combo = static_cast<QComboBox*>(e.widget);
      apply_items(e, s.items);
      if (combo->currentIndex() != s.item_index) combo->setCurrentIndex(s.item_index);
      if (combo->currentText() != qtext(s.text)) combo->setEditText(qtext(s.text));
      break;
    }
    case Kind::list_box: {
      auto* list = static_cast<QListWidget*>(e.widget);
      apply_items(e, s.items);
      for (int i = 0; i < list->count() && i < static_cast<int>(s.selected.size()); ++i) {
        const bool on = s.selected[static_cast<std::size_t>(i)];
        if (list->item(i)->isSelected() != on) list->item(i)->setSelected(on);
      }
      if (list->currentRow() != s.item_index) {
        const QModelIndex current = s.item_index >= 0 ? list->model()->index(s.item_index, 0) : QModelIndex();
        list->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
      }
      break;
    }
    case Kind::progress_bar: {
      auto* bar = static_cast<QProgressBar*>(e.widget);
      bar->setRange(s.min, std::max(s.min, s.max));
      bar->setValue(s.position);
      break;
    }
    default: break;
  }
  e.model_enabled = s.enabled;
  apply_enabled(e);
}

void MainWindow::apply_items(Entry& e, const std::vector<std::string>& items) {
  if (e.items == items) return;
  e.items = items;
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(items.size()));
  for (const std::string& item : items) texts.push_back(qshown(item));
  if (auto* list = qobject_cast<QListWidget*>(e.widget)) {
    list->clear();
    list->addItems(texts);
  } else if (auto* combo = qobject_cast<QComboBox*>(e.widget)) {
    combo->clear();
    combo->addItems(texts);
  }
}

void MainWindow::apply_enabled(Entry& e) {
  const Kind kind = e.spec->kind;
  const bool held = !shows_only(kind) && (stopping_ || (locked_ && !usable_while_busy(e.spec->name)));
  // A held list stays readable and can be scrolled; only its selection cannot change.
  if (kind == Kind::list_box) static_cast<ListBox*>(e.widget)->set_frozen(held);
  const bool on = e.model_enabled && (shows_only(kind) || (form_ && (!held || kind == Kind::list_box)));
  if (e.widget->isEnabled() == on) return;
  moving_focus_ = true;  // disabling the focused control moves the focus on
  e.widget->setEnabled(on);
  moving_focus_ = false;
}

void MainWindow::set_busy(bool busy) {
  busy_ = busy;
  if (busy) {
    if (!locked_ && !lock_delay_.isActive()) lock_delay_.start(kLockDelayMs);
  } else {
    lock_delay_.stop();
    lock(false);
    if (std::exchange(stopping_, false)) {  // the operation EXIT waited for has ended
      unsetCursor();
      for (auto& [name, e] : entries_) apply_enabled(e);
    }
  }
}

void MainWindow::show_stopping() {
  if (!busy_ || stopping_) return;  // with nothing running, EXIT runs at once
  stopping_ = true;
  for (auto& [name, e] : entries_) apply_enabled(e);
  setCursor(Qt::WaitCursor);
}

void MainWindow::lock(bool on) {
  if (locked_ == on) return;
  if (on) {
    QWidget* focused = QApplication::focusWidget();
    focus_before_lock_ = focused && isAncestorOf(focused) ? focused : nullptr;
  }
  locked_ = on;
  for (auto& [name, e] : entries_) apply_enabled(e);
  if (!on && focus_before_lock_ && focus_before_lock_->isEnabled()) {
    // The control that had the focus before the operation gets it back without an Enter event.
    moving_focus_ = true;
    focus_before_lock_->setFocus(Qt::OtherFocusReason);
    moving_focus_ = false;
    focus_before_lock_ = nullptr;
  }
}

void MainWindow::request(const ControlSpec& spec, Event event) {
  if (!form_) return;
  if (const HandlerRef* h = handler_for(spec, event)) emit handler_requested(QString::fromStdString(h->name));
}

void MainWindow::edit_typed(const ControlSpec& spec) {
  if (!person_events()) return;
  form_->set_text(spec.name, core_text(static_cast<QLineEdit*>(control(spec.name))->text()));
}

void MainWindow::edit_focus(const ControlSpec& spec, Event event) {
  if (!person_events()) return;
  // The handler reads the text as the person left it.
  const std::string text = core_text(static_cast<QLineEdit*>(control(spec.name))->text());
  if (form_->text(spec.name) != text) form_->set_text(spec.name, text);
  request(spec, event);
}

void MainWindow::combo_chosen(const ControlSpec& spec, int index) {
  if (!person_events()) return;
  form_->set_item_index(spec.name, index);
  request(spec, Event::change);
}

void MainWindow::combo_typed(const ControlSpec& spec, const QString& text) {
  if (!person_events()) return;
  const std::string typed = core_text(text);
  const std::vector<std::string> items = form_->items(spec.name);
  const auto it = std::find(items.begin(), items.end(), typed);
  form_->set_item_index(spec.name, it == items.end() ? -1 : static_cast<int>(it - items.begin()));
  form_->set_text(spec.name, typed);
  request(spec, Event::change);
}

void MainWindow::list_changed(const ControlSpec& spec) {
  if (!person_events()) return;
  auto* list = static_cast<QListWidget*>(control(spec.name));
  const ControlState s = form_->snapshot(spec.name);
  if (static_cast<int>(s.selected.size()) != list->count()) return;  // the model is ahead: its refresh is coming
  for (int i = 0; i < list->count(); ++i) {
    const bool on = list->item(i)->isSelected();
    if (s.selected[static_cast<std::size_t>(i)] != on) form_->set_selected(spec.name, i, on);
  }
  if (s.item_index != list->currentRow()) form_->set_item_index(spec.name, list->currentRow());
}

}  // namespace vem::gui
