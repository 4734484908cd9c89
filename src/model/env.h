#pragma once
// What every subsystem works with: the shared state, the Form model and the Ui port.

namespace vem {

struct State;
class FormModel;
class Ui;

struct Env {
  State& st;
  FormModel& form;
  Ui& ui;
};

}  // namespace vem
