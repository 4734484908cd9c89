#pragma once
// Windows-1250, the code page of every text inside the core, and its edge to UTF-8.

#include <string>
#include <string_view>

namespace vem {

// Windows-1250 bytes -> UTF-8 (for the screen, the terminal, PC file names).
std::string to_utf8(std::string_view cp1250);

// UTF-8 -> Windows-1250. A character with no Windows-1250 form (or a byte that is not valid
// UTF-8) becomes "_"; *lossy tells whether that happened.
std::string from_utf8(std::string_view utf8, bool* lossy = nullptr);

// A UTF-8 literal of the program's own texts in Windows-1250 ("wysłano", "NADPISAĆ ?").
inline std::string w1250(std::string_view utf8) { return from_utf8(utf8); }

// Case-insensitive order of list items (ASCII and the Polish letters fold; Polish letters sort
// right after their Latin base letter). Negative, zero or positive like strcmp.
int compare_text_nocase(std::string_view a, std::string_view b);

}  // namespace vem
