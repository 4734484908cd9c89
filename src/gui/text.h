#pragma once
// The window's edge for texts: the core speaks Windows-1250, Qt speaks UTF-16.

#include <QString>
#include <string>
#include <string_view>

#include "base/cp1250.h"

namespace vem::gui {

inline QString qtext(std::string_view cp1250) { return QString::fromStdString(to_utf8(cp1250)); }

// A text that may hold a name from the card, as the window shows it: control characters as their
// visible pictures (U+2400..U+241F, U+2421 for DEL), so that none breaks a list item or hides
// part of a label; with lines, a line break stays one.
inline QString qshown(std::string_view cp1250, bool lines = false) {
  QString s = qtext(cp1250);
  for (QChar& c : s) {
    if (c.unicode() == 0x7F) c = QChar(0x2421);
    if (c.unicode() < 0x20 && !(lines && c == u'\n')) c = QChar(static_cast<char16_t>(0x2400 + c.unicode()));
  }
  return s;
}

inline std::string core_text(const QString& text) { return from_utf8(text.toStdString()); }

}  // namespace vem::gui
