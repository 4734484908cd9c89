/*
 * Keeps the running state of the controls and tells observers what changed. A call finds its
 * control by name through at(), works on it under mutex_, and, if it changed something, releases
 * the lock before changed() passes the name on. Observers have a mutex of their own and are called
 * with neither lock held, so they may call back into the model. The start values and the name
 * index are built once from the control table and shared by all models; a control's position in
 * the table is its position in controls_.
 */
#include "model/form_model.h"

#include <algorithm>
#include <stdexcept>

#include "base/cp1250.h"
#include "model/controls.h"

namespace vem {

namespace {

// The controls as the program starts them, in the table's order, and the index of their names:
// the same for every FormModel, so made once.
struct StartForm {
  std::vector<ControlState> states;
  // The keys are views of the names in the control table, which lives as long as this index.
  std::unordered_map<std::string_view, std::size_t> index;
};

// The lambda runs once, at the first call, and C++ makes other threads wait for it. Afterwards the
// result is only read, so no lock is needed.
const StartForm& start_form() {
  static const StartForm start = [] {
    StartForm f;
    for (const ControlSpec& spec : control_table()) {
      ControlState s;
      s.text = from_utf8(spec.caption);
      for (std::string_view item : spec.items) s.items.push_back(from_utf8(item));
      if (spec.kind == Kind::combo_box) {
        // Text and items are compared after the same conversion. A start text that matches no item
        // leaves the combo box at -1, nothing chosen.
        auto it = std::find(s.items.begin(), s.items.end(), s.text);
        s.item_index = it == s.items.end() ? -1 : static_cast<int>(it - s.items.begin());
      }
      // items, selected and data run in parallel: entry i of each belongs to the same item.
      // Whatever adds or removes an item has to change all three.
      s.selected.assign(s.items.size(), false);
      s.data.assign(s.items.size(), {});
      // Must come before the push_back: the size at this moment is the index the new state will
      // get.
      f.index.emplace(spec.name, f.states.size());
      f.states.push_back(std::move(s));
    }
    return f;
  }();
  return start;
}

}  // namespace

FormModel::FormModel() {
  const auto& table = control_table();
  controls_.reserve(table.size());
  // Only the spec pointers are set here; restart() then fills in the states, so a new model and a
  // restarted one begin alike.
  for (const ControlSpec& spec : table) controls_.push_back(Control{&spec, {}});
  restart();
}

// The two locks are taken one after the other, never together. Observers are dropped without being
// told, and numbering begins at 1 again, so ids from before a restart must not be used after it.
void FormModel::restart() {
  const StartForm& start = start_form();
  {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < controls_.size(); ++i) controls_[i].state = start.states[i];
    timer_period_ = at(ctl::Timer1).spec->timer_ms;
    timer_restarts_ = 0;
  }
  std::lock_guard lock(observers_mutex_);
  observers_.clear();
  next_observer_ = 1;
}

// Takes no lock itself, because callers already hold mutex_ and std::mutex cannot be locked twice
// by one thread. The reference may be used for the state only while that lock is held. An unknown
// name throws.
FormModel::Control& FormModel::at(std::string_view name) {
  const auto& index = start_form().index;
  auto it = index.find(name);
  if (it == index.end()) throw std::out_of_range("no control " + std::string(name));
  return controls_[it->second];
}

const FormModel::Control& FormModel::at(std::string_view name) const {
  // The cast is harmless, since the other overload only looks the control up and changes nothing.
  return const_cast<FormModel*>(this)->at(name);
}

// No lock here or in has(): the spec pointers and the name index do not change after construction.
const ControlSpec& FormModel::spec(std::string_view name) const { return *at(name).spec; }
bool FormModel::has(std::string_view name) const { return start_form().index.count(name) != 0; }

ControlState FormModel::snapshot(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return at(name).state;
}

// Call it with mutex_ released, or an observer that reads the model would deadlock. The observers
// are copied first, so one may add or remove observers while being called; that takes effect from
// the next change.
void FormModel::changed(std::string_view name) {
  std::vector<Observer> observers;
  {
    std::lock_guard lock(observers_mutex_);
    for (auto& [id, o] : observers_) observers.push_back(o);
  }
  for (auto& o : observers) o(name);
}

std::string FormModel::text(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return at(name).state.text;
}

void FormModel::set_text(std::string_view name, std::string_view text) {
  {
    std::lock_guard lock(mutex_);
    at(name).state.text = std::string(text);
  }
  changed(name);
}

// Puts one item where add_item puts it; returns its index.
int FormModel::place_item(Control& c, std::string_view text, std::string_view data) {
  auto& items = c.state.items;
  auto pos = items.end();
  // upper_bound places a text behind those equal to it: "b" added to "A", "B", "C" gets index 2.
  // An unsorted control appends.
  if (c.spec->sorted)
    pos = std::upper_bound(items.begin(), items.end(), text, [](std::string_view a, const std::string& b) {
      return compare_text_nocase(a, b) < 0;
    });
  const int index = static_cast<int>(pos - items.begin());
  items.insert(pos, std::string(text));
  c.state.selected.insert(c.state.selected.begin() + index, false);
  c.state.data.insert(c.state.data.begin() + index, std::string(data));
  return index;
}

int FormModel::add_item(std::string_view name, std::string_view text, std::string_view data) {
  int index;
  {
    std::lock_guard lock(mutex_);
    index = place_item(at(name), text, data);
  }
  changed(name);
  return index;
}

void FormModel::add_items(std::string_view name, const std::vector<std::string>& texts) {
  {
    std::lock_guard lock(mutex_);
    Control& c = at(name);
    auto& items = c.state.items;
    // Items already present may not be in sorted order, as insert_item does not sort, so each text
    // is placed singly here.
    if (!items.empty()) {
      for (const std::string& text : texts) place_item(c, text, {});
    } else {
      // Into an empty list at once: a stable sort leaves equal texts in the order given, behind
      // each other, as one add_item after another does.
      items = texts;
      if (c.spec->sorted)
        std::stable_sort(items.begin(), items.end(),
                         [](const std::string& a, const std::string& b) { return compare_text_nocase(a, b) < 0; });
      c.state.selected.assign(items.size(), false);
      c.state.data.assign(items.size(), std::string());
    }
  }
  changed(name);
}

void FormModel::insert_item(std::string_view name, int index, std::string_view text, std::string_view data) {
  {
    std::lock_guard lock(mutex_);
    Control& c = at(name);
    // An index out of range is moved to the nearest end: with 5 items, 9 appends and -1 inserts at
    // the front.
    index = std::clamp(index, 0, static_cast<int>(c.state.items.size()));
    c.state.items.insert(c.state.items.begin() + index, std::string(text));
    c.state.selected.insert(c.state.selected.begin() + index, false);
    c.state.data.insert(c.state.data.begin() + index, std::string(data));
  }
  changed(name);
}

void FormModel::delete_item(std::string_view name, int index) {
  {
    std::lock_guard lock(mutex_);
    Control& c = at(name);
    // Leaves the whole method, so nothing is announced when nothing was deleted.
    if (index < 0 || index >= static_cast<int>(c.state.items.size())) return;
    c.state.items.erase(c.state.items.begin() + index);
    c.state.selected.erase(c.state.selected.begin() + index);
    c.state.data.erase(c.state.data.begin() + index);
    // Keeps the index inside the shortened list: with 3 items and index 2, a deletion leaves 2
    // items and index 1. Deleting the last remaining item gives -1.
    if (c.state.item_index >= static_cast<int>(c.state.items.size()))
      c.state.item_index = static_cast<int>(c.state.items.size()) - 1;
  }
  changed(name);
}

void FormModel::clear_items(std::string_view name) {
  {
    std::lock_guard lock(mutex_);
    Control& c = at(name);
    c.state.items.clear();
    c.state.selected.clear();
    c.state.data.clear();
    c.state.item_index = -1;
  }
  changed(name);
}

int FormModel::item_count(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(at(name).state.items.size());
}

// An index out of range gives an empty string, the same as an item with empty text; item_count
// tells them apart.
std::string FormModel::item(std::string_view name, int index) const {
  std::lock_guard lock(mutex_);
  const auto& items = at(name).state.items;
  return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(index)] : std::string();
}

std::string FormModel::item_data(std::string_view name, int index) const {
  std::lock_guard lock(mutex_);
  const auto& data = at(name).state.data;
  return index >= 0 && index < static_cast<int>(data.size()) ? data[static_cast<std::size_t>(index)] : std::string();
}

std::vector<std::string> FormModel::items(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return at(name).state.items;
}

bool FormModel::selected(std::string_view name, int index) const {
  std::lock_guard lock(mutex_);
  const auto& sel = at(name).state.selected;
  return index >= 0 && index < static_cast<int>(sel.size()) && sel[static_cast<std::size_t>(index)];
}

void FormModel::set_selected(std::string_view name, int index, bool on) {
  {
    std::lock_guard lock(mutex_);
    auto& sel = at(name).state.selected;
    if (index < 0 || index >= static_cast<int>(sel.size())) return;
    sel[static_cast<std::size_t>(index)] = on;
  }
  changed(name);
}

int FormModel::item_index(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return at(name).state.item_index;
}

void FormModel::set_item_index(std::string_view name, int index) {
  {
    std::lock_guard lock(mutex_);
    Control& c = at(name);
    const int n = static_cast<int>(c.state.items.size());
    // Any index out of range means no choice. A combo box then keeps its previous text, as the
    // text is only replaced by a real item.
    c.state.item_index = index >= 0 && index < n ? index : -1;
    if (c.spec->kind == Kind::combo_box && c.state.item_index >= 0)
      c.state.text = c.state.items[static_cast<std::size_t>(c.state.item_index)];
  }
  changed(name);
}

int FormModel::position(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return at(name).state.position;
}

void FormModel::set_position(std::string_view name, int position) {
  {
    std::lock_guard lock(mutex_);
    ControlState& s = at(name).state;
    // Clamped to the limits in force now, so a larger maximum has to be set before a position that
    // needs it.
    s.position = std::clamp(position, s.min, s.max);
  }
  changed(name);
}

void FormModel::set_max(std::string_view name, int max) {
  {
    std::lock_guard lock(mutex_);
    ControlState& s = at(name).state;
    s.max = max;
    s.position = std::min(s.position, max);
  }
  changed(name);
}

void FormModel::set_step(std::string_view name, int step) {
  {
    std::lock_guard lock(mutex_);
    at(name).state.step = step;
  }
  changed(name);
}

void FormModel::step_it(std::string_view name) {
  {
    std::lock_guard lock(mutex_);
    ControlState& s = at(name).state;
    // With range 0 to 100 and step 30, position 90 goes to 120 and wraps to 20. Exactly 100 stays,
    // so a full bar can be seen. The check for max > min avoids a division by zero.
    s.position += s.step;
    // Past the maximum it starts over from the beginning, as the native control does.
    if (s.position > s.max) s.position = s.max > s.min ? s.min + (s.position - s.min) % (s.max - s.min) : s.min;
  }
  changed(name);
}

bool FormModel::enabled(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return at(name).state.enabled;
}

void FormModel::set_enabled(std::string_view name, bool on) {
  {
    std::lock_guard lock(mutex_);
    at(name).state.enabled = on;
  }
  changed(name);
}

int FormModel::timer_period() const {
  std::lock_guard lock(mutex_);
  return timer_period_;
}

void FormModel::set_timer_period(int ms) {
  {
    std::lock_guard lock(mutex_);
    // The same period again counts as no change: no restart is counted and no observer is called.
    if (ms == timer_period_) return;
    timer_period_ = ms;
    // The count lets a view notice a restart even if the period has since returned to its old
    // value.
    ++timer_restarts_;
  }
  changed(ctl::Timer1);
}

std::uint64_t FormModel::timer_restarts() const {
  std::lock_guard lock(mutex_);
  return timer_restarts_;
}

int FormModel::observe(Observer observer) {
  std::lock_guard lock(observers_mutex_);
  observers_.emplace_back(next_observer_, std::move(observer));
  return next_observer_++;
}

void FormModel::unobserve(int id) {
  std::lock_guard lock(observers_mutex_);
  // An id that is not registered removes nothing.
  std::erase_if(observers_, [id](const auto& p) { return p.first == id; });
}

}  // namespace vem
