#pragma once
// The texts the core shows (message boxes, questions, notes, reasons) in the language of the
// command line. The core keeps the window's own words; here each one it can show vemctl is
// matched to an English message of the catalogue, whose translation the locale chooses.

#include <string>
#include <string_view>

#include "model/reason.h"

namespace vem::cli {

// A core text (UTF-8) in the command line's language; a text the table does not know comes back
// as it is. A text "WHERE: TEXT" is told as WHERE followed by TEXT told.
std::string told(std::string_view utf8);
inline std::string told(const std::string& utf8) { return told(std::string_view(utf8)); }
inline std::string told(const char* utf8) { return told(std::string_view(utf8)); }

// A reason in the command line's language (UTF-8): its code's English message through the
// catalogue, recorder names in UTF-8, PC paths as they are.
std::string told(const Reason& reason);

}  // namespace vem::cli
