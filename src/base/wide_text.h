#pragma once
// UTF-8, the program's texts, to and from the UTF-16 of Windows' wide calls (the Windows build
// alone: wide_text_windows.cpp).

#include <string>
#include <string_view>

namespace vem {

std::wstring wide_of(std::string_view utf8);
std::string utf8_of(std::wstring_view wide);

}  // namespace vem
