#pragma once
// PC names of recorder files. A name read from the recorder is outside input: whatever its
// directory entries hold, the PC name never leads out of the folder it is written into.

#include <string>
#include <string_view>

namespace vem {

struct PcName {
  std::string name;      // Windows-1250
  bool changed = false;  // characters had to be replaced
};

// The composed name of a recorder entry (long name or 8.3 form) as a PC file name: its padding
// blanks removed (Pomin_biale_znaki), then "/", NUL and control bytes replaced by "_"; a name
// that is "." or ".." (or empty) becomes underscores.
PcName pc_name_for(std::string_view recorder_name);

}  // namespace vem
