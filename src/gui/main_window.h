#pragma once
// The main window TForm1, built from the control table: every control at its place with its
// caption or start text. Once attached to a Form model it mirrors it both ways: refresh(name)
// repaints a control from the model's snapshot, and what a person types, selects or focuses is
// written into the model before the window asks for the handler the table names
// (handler_requested).

#include <QString>
#include <QTimer>
#include <QWidget>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/form_model.h"

namespace vem::gui {

class EditBox;
class ListBox;

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Mirrors this model from now on (GUI thread); detach() stops touching it.
  void attach(FormModel& form);
  void detach();

  // While an operation runs, what could start another one or change its inputs is disabled:
  // the buttons but ABORT and EXIT, the edits and the combo boxes; the lists keep their selection
  // but can still be scrolled; labels and progress bars stay as they are. Operations that end at
  // once do not make the window flicker: the controls go grey only after a short moment.
  void set_busy(bool busy);
  // EXIT clicked while an operation runs: it ends at the operation's next pause; until the
  // operation has ended every button is held (ABORT and EXIT too) and the wait cursor shows that
  // the program is ending.
  void show_stopping();

  QWidget* control(std::string_view name) const;  // null for the dialogs and the timer

 public slots:
  void refresh(const QString& control);

 signals:
  void handler_requested(const QString& handler);
  void open_requested();  // Return on the recorder list: open the focused item
  void delete_requested();  // Delete on the recorder list: DEL, once asked
  void closing();  // the window is being closed (not by EXIT): the program is to end

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Entry {
    const ControlSpec* spec = nullptr;
    QWidget* widget = nullptr;
    int right_edge = 0;              // a right-aligned label keeps its right edge
    std::vector<std::string> items;  // the items the widget shows (lists, combo boxes)
    bool model_enabled = true;
  };

  void keep_on_screen();
  void build(const ControlSpec& spec);
  QWidget* make_button(const ControlSpec& spec);
  QWidget* make_edit(const ControlSpec& spec);
  QWidget* make_combo(const ControlSpec& spec);
  QWidget* make_list(const ControlSpec& spec);
  void show_text(Entry& e, const QString& text);  // labels size themselves

  void apply(Entry& e, const ControlState& s);
  void apply_items(Entry& e, const std::vector<std::string>& items);
  void apply_enabled(Entry& e);
  void lock(bool on);

  // From a person's action to the model and the handler.
  void request(const ControlSpec& spec, Event event);
  void edit_typed(const ControlSpec& spec);
  void edit_focus(const ControlSpec& spec, Event event);
  void combo_chosen(const ControlSpec& spec, int index);
  void combo_typed(const ControlSpec& spec, const QString& text);
  void list_changed(const ControlSpec& spec);
  bool person_events() const { return form_ && !applying_ && !moving_focus_; }

  std::map<std::string, Entry, std::less<>> entries_;
  FormModel* form_ = nullptr;
  bool applying_ = false;      // the window is showing the model: its own signals are not a person's
  bool moving_focus_ = false;  // focus moved by locking, not by a person
  bool busy_ = false;
  bool locked_ = false;
  bool stopping_ = false;
  QTimer lock_delay_;
  QWidget* focus_before_lock_ = nullptr;
  bool placed_ = false;  // moved onto the screen at its first showing
};

}  // namespace vem::gui
