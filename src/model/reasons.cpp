#include <algorithm>
#include <array>
#include <ostream>

#include "base/cp1250.h"
#include "model/reason.h"

// Marks the command line's message for xgettext, which reads this table into vemctl's catalogue.
#define N_(text) text

namespace vem {
namespace {

// One row per code, in the order of the enum's sections. A window text is written as the window
// shows it (UTF-8 here, Windows-1250 on the screen); the English message keeps the window's parts
// in the same order, so that %s and %r stand for the same things in both.
// clang-format off
constexpr ReasonTexts kReasonTexts[] = {
    {Why::none, "", ""},
    {Why::text, "%s", "%s"},

    // link/, backends/

    // disk/

    // media/

    // fat/

    // exchange/

    // folder/, app/
};
// clang-format on

const ReasonTexts kNoRow{Why::none, "?", "(a reason without a text)"};

}  // namespace

ReasonArg number(std::uint64_t n) { return {std::to_string(n), false}; }

const ReasonTexts& texts_of(Why code) {
  const auto* row = std::find_if(std::begin(kReasonTexts), std::end(kReasonTexts),
                                 [code](const ReasonTexts& t) { return t.code == code; });
  return row == std::end(kReasonTexts) ? kNoRow : *row;
}

std::vector<ReasonTexts> every_reason_text() { return {std::begin(kReasonTexts), std::end(kReasonTexts)}; }

std::string Reason::text() const {
  const ReasonTexts& t = texts_of(code);
  const std::string pattern = t.window ? w1250(t.window) : std::string(t.english);
  return fill_reason(pattern, *this, [](const ReasonArg& a) { return a.text; },
                     [](const Reason& under) { return under.text(); });
}

std::ostream& operator<<(std::ostream& out, const Reason& reason) {
  return out << "[" << static_cast<int>(reason.code) << "] " << reason.text();
}

}  // namespace vem
