#pragma once
// What every subsystem works with. The operations below the window's adapters get `Core`: the
// shared state and the outcome record of the press being run. The adapters of app/ get `Env`,
// which adds the Form model and the Ui port: only they read controls, write labels and ask.

namespace vem {

struct State;
class FormModel;
class Ui;
struct Outcome;

struct Core {
  State& st;
  Outcome& outcome;
};

struct Env {
  State& st;
  FormModel& form;
  Ui& ui;
  Outcome& outcome;
  Core core() const { return {st, outcome}; }
};

}  // namespace vem
