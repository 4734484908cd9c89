#pragma once
// The window's edge for texts: the core speaks Windows-1250, Qt speaks UTF-16.

#include <QString>
#include <string>
#include <string_view>

#include "base/cp1250.h"

namespace vem::gui {

inline QString qtext(std::string_view cp1250) { return QString::fromStdString(to_utf8(cp1250)); }

inline std::string core_text(const QString& text) { return from_utf8(text.toStdString()); }

}  // namespace vem::gui
