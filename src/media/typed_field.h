#pragma once
// What was typed into a field of the window, and the field's name for the message that refuses it.

#include <string>

namespace vem {

struct TypedField {
  std::string field;
  std::string text;  // Windows-1250
};

}  // namespace vem
