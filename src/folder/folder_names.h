#pragma once
// The names a directory's entries take in the folder. A name from the card may hold '/' or a NUL,
// or be empty, "." or "..", which no name in a Linux folder can be; two entries may also come out
// the same. Each gets a name of its own that stands for it alone.

#include <string>
#include <vector>

namespace vem {

// The folder names of a directory's entries, in their order: '/' and NUL become '_'; an empty
// name, "." and ".." get a '_' in front; a name met before gets "~2", "~3", ... behind it.
std::vector<std::string> folder_names(const std::vector<std::string>& card_names);

// The card name (Windows-1250) a new entry called `folder_name` (UTF-8) gets: 0, or -EINVAL for a
// name the card would keep under another (one that is no UTF-8, one a long name may not hold,
// blanks or dots at its end), -ENAMETOOLONG past the 64 characters new entries take. A character
// the long-name entries do not carry as a byte of the card's names (an em dash, "€", an emoji)
// stands as "_" in the card name, and `units` gets the name's UTF-16 units, to be written into
// the long-name entries once they are made (fat/entry_names.h); without `units`, or where the
// name would need no long-name entries, such a name is -EINVAL.
int card_name_of(const std::string& folder_name, std::string& card_name, std::u16string* units = nullptr);

}  // namespace vem
