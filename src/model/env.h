#pragma once
// What every subsystem works with: the shared state, the Form model, the Ui port, and the
// outcome record of the button press being run.

namespace vem {

struct State;
class FormModel;
class Ui;
struct Outcome;

struct Env {
  State& st;
  FormModel& form;
  Ui& ui;
  Outcome& outcome;
};

}  // namespace vem
