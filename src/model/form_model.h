#pragma once
// The Form model: the main window's controls as data. Handlers read their inputs from it (an
// edit's text, a list's selection) and write their outputs to it (a label's caption); the views
// (the Qt window, the command line, tests) observe it. All texts are Windows-1250 bytes.
// It is thread-safe: the core may run on a worker thread while a view reads it.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vem {

enum class Kind { button, edit, label, combo_box, list_box, progress_bar, bevel, open_dialog, save_dialog, timer };
enum class Event { click, dbl_click, change, enter, exit, timer };

struct Place {
  int left = 0, top = 0, width = 0, height = 0;  // width/height 0: the label sizes itself
};

struct HandlerRef {
  HandlerRef(Event e, std::string_view n) : event(e), name(n) {}
  Event event;
  std::string name;  // e.g. "Button6Click"
};

// One row of the control table: how the control is designed.
struct ControlSpec {
  std::string_view name;
  Kind kind;
  Place place;
  std::string_view caption;  // caption, start text or dialog title (UTF-8 in the table)
  std::vector<std::string_view> items;
  std::vector<HandlerRef> handlers;
  bool bold = false;
  bool right_aligned = false;
  bool fixed_pitch = false;  // the list boxes: "Courier" 13 pixels
  bool multi_select = false;
  bool sorted = false;
  bool smooth = false;       // ProgressBar2
  int timer_ms = 0;          // Timer1
};

// The window itself.
struct FormSpec {
  std::string_view name = "TForm1";
  std::string_view caption = "Sonvel VEM-001 - Magnetofon cyfrowy";
  Place place{134, 86, 954, 642};
};

const FormSpec& main_form_spec();
const std::vector<ControlSpec>& control_table();

// What a control holds while the program runs.
struct ControlState {
  std::string text;                // caption, edit text, combo text, dialog title
  std::vector<std::string> items;  // list or combo items
  std::vector<std::string> data;   // per item, what the program keeps with it (not shown)
  std::vector<bool> selected;      // list selection, one flag per item
  int item_index = -1;             // focused list item, chosen combo item
  int position = 0, min = 0, max = 100, step = 1;
  bool enabled = true;
  bool operator==(const ControlState&) const = default;
};

class FormModel {
 public:
  FormModel();
  // Back to the window as the program starts it: every control's start values, Timer1's period,
  // no observers. What the controls held is written over in place.
  void restart();

  const ControlSpec& spec(std::string_view name) const;
  bool has(std::string_view name) const;
  ControlState snapshot(std::string_view name) const;

  std::string text(std::string_view name) const;
  void set_text(std::string_view name, std::string_view text);

  // Lists and combo boxes. add_item keeps a sorted list sorted (case-insensitive) and returns
  // the new item's index; insert_item places an item without sorting.
  int add_item(std::string_view name, std::string_view text, std::string_view data = {});
  // As add_item of each text in turn (no data), told to the observers once.
  void add_items(std::string_view name, const std::vector<std::string>& texts);
  void insert_item(std::string_view name, int index, std::string_view text, std::string_view data = {});
  void delete_item(std::string_view name, int index);
  void clear_items(std::string_view name);
  int item_count(std::string_view name) const;
  std::string item(std::string_view name, int index) const;
  std::string item_data(std::string_view name, int index) const;
  std::vector<std::string> items(std::string_view name) const;
  bool selected(std::string_view name, int index) const;
  void set_selected(std::string_view name, int index, bool on);
  int item_index(std::string_view name) const;
  void set_item_index(std::string_view name, int index);  // a combo's text follows its item

  // Progress bars. step_it starts over from the minimum when it passes the maximum.
  int position(std::string_view name) const;
  void set_position(std::string_view name, int position);
  void set_max(std::string_view name, int max);
  void set_step(std::string_view name, int step);
  void step_it(std::string_view name);

  bool enabled(std::string_view name) const;
  void set_enabled(std::string_view name, bool on);

  // Timer1: setting the period it already has does not restart its count; another one does.
  int timer_period() const;
  void set_timer_period(int ms);
  std::uint64_t timer_restarts() const;

  // Observers hear the name of every control that changed ("Timer1" for the timer).
  using Observer = std::function<void(std::string_view control)>;
  int observe(Observer observer);
  void unobserve(int id);

 private:
  struct Control {
    const ControlSpec* spec;
    ControlState state;
  };
  Control& at(std::string_view name);
  static int place_item(Control& c, std::string_view text, std::string_view data);
  const Control& at(std::string_view name) const;
  void changed(std::string_view name);

  mutable std::mutex mutex_;
  std::vector<Control> controls_;  // in the table's order
  int timer_period_ = 1000;
  std::uint64_t timer_restarts_ = 0;
  std::mutex observers_mutex_;
  std::vector<std::pair<int, Observer>> observers_;
  int next_observer_ = 1;
};

}  // namespace vem
