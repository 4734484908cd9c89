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

// The capital (upper_letter) or small (lower_letter) form of an ASCII or Polish letter, the
// letters the list's order folds; any other character as it is.
char32_t upper_letter(char32_t c);
char32_t lower_letter(char32_t c);

// What a sequence that is not UTF-8 decodes to, and the character shown for what has no form.
constexpr char32_t kNotUtf8 = 0xFFFFFFFF;
constexpr char32_t kReplacement = 0xFFFD;
// Decodes the UTF-8 sequence at s[i] and advances i past it: the character, or kNotUtf8 for a
// malformed, overlong or surrogate sequence (i then past its first byte, or as far as it went).
char32_t next_utf8(std::string_view s, std::size_t& i);
// The UTF-8 form of a character (up to U+10FFFF).
void append_utf8(std::string& out, char32_t c);

}  // namespace vem
