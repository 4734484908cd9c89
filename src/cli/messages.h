#pragma once
// vemctl's own messages: English in the sources, shown in the language the locale chooses through
// the gettext catalogue of the domain "vemctl". _() translates a text where it is shown; N_() only
// marks a text kept in a table, translated where it is used.

#include <initializer_list>
#include <string>
#include <string_view>

#ifdef _WIN32
// The Windows build carries no catalogue: its messages are the English of the sources.
#define _(text) static_cast<const char*>(text)
inline const char* ngettext(const char* one, const char* many, unsigned long n) { return n == 1 ? one : many; }
#else
#include <libintl.h>
#define _(text) ::gettext(text)
#endif
#define N_(text) text

namespace vem::cli {

// Chooses the language from the locale (LC_ALL, LC_MESSAGES, LANG, LANGUAGE) and finds the
// catalogues in $VEM_LOCALEDIR, else beside the installed program (its ../share/locale).
// Messages are written in UTF-8 whatever the locale's character set, as the names from the card
// are.
void init_messages();

// The pattern with each "%s" replaced by the next of `parts`, in order ("%%" is a "%"): the
// translations keep the order of the parts.
std::string subst(std::string_view pattern, std::initializer_list<std::string_view> parts);

}  // namespace vem::cli
