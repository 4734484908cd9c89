/*
 * Works the session as a user works the window: it fills edits, dispatches button handlers and
 * reads results back from controls and reports. Failures go to stderr and into `said`, and come
 * back as exit code 1. The free functions at the end format a result and take options out of a
 * command's arguments.
 */
#include "cli/cli.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "base/cp1250.h"
#include "app/session.h"
#include "cli/console_ui.h"
#include "cli/core_texts.h"
#include "cli/messages.h"
#include "model/controls.h"

namespace vem::cli {

void Cli::press(std::string_view handler) { session.dispatch(handler); }

void Cli::set_edit(std::string_view edit, std::string_view utf8) {
  session.form().set_text(edit, from_utf8(utf8));
}

// What the card gives (a volume label, a drive's model, names) reaches controls: shown escaped.
std::string Cli::text(std::string_view control) const { return shown(session.form().text(control)); }

bool Cli::identify_drive() {
  static const std::pair<std::string_view, std::string_view> kButtons[] = {
      {"pcc", ctl::Button18Click}, {"hdd1", ctl::Button27Click}, {"hdd2", ctl::Button28Click},
      {"hdd3", ctl::Button29Click}, {"hdd4", ctl::Button30Click}};
  for (auto [drive, button] : kButtons)
    if (opt.drive == drive) {
      press(button);
      // The buttons go on to the mount even after a failed identification: judge by its own report.
      return session.ident().report().ok;
    }
  // Reached when opt.drive is none of the five names; no button was pressed then.
  return false;
}

// Reads the session's latest report, so call it right after identify_drive has returned false.
int Cli::ident_failed() const {
  return fail(subst(_("identification of %s failed: %s"), {opt.drive, told(session.ident().report().failure)}));
}

bool Cli::confirmed(std::string_view question, std::string_view title) const {
  // With --yes the question is not put at all; otherwise no and cancel both count as a refusal.
  return opt.yes || ui.ask_yes_no_cancel(question, title) == Answer::yes;
}

int Cli::fail(const std::string& why) const {
  ui.end_progress();
  std::cerr << "vemctl: " << why << "\n";
  said += why + "\n";
  return 1;
}

std::string bytes_and_time(std::uint64_t bytes, std::chrono::steady_clock::time_point started) {
  // The steady clock keeps the duration right when the PC's time is changed meanwhile.
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char time[32];
  std::snprintf(time, sizeof time, "%.1f", s);
  return subst(_(", %s bytes in %s s"), {std::to_string(bytes), time});
}

bool take_flag(std::vector<std::string>& args, std::string_view flag) {
  auto it = std::find(args.begin(), args.end(), flag);
  if (it == args.end()) return false;
  // Removes the first match only; a repeated flag stays in the list.
  args.erase(it);
  return true;
}

std::optional<std::string> take_value(std::vector<std::string>& args, std::string_view flag) {
  auto it = std::find(args.begin(), args.end(), flag);
  // A flag in last place has no value: the list stays as it is and the result is the same as for a
  // missing flag.
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  std::string value = *(it + 1);
  // Takes out name and value together: {"a", "--n", "5"} leaves {"a"}. The value was copied first
  // because erasing ends the iterator's use.
  args.erase(it, it + 2);
  return value;
}

}  // namespace vem::cli
