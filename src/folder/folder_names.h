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

}  // namespace vem
