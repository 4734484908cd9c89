#pragma once
// PC names of recorder files. A name read from the recorder is outside input: whatever its
// directory entries hold, the PC name never leads out of the folder it is written into, and it
// names a file of that folder, never a device.

#include <string>
#include <string_view>

#include "base/pc_path.h"

namespace vem {

struct PcName {
  std::string name;      // Windows-1250
  bool changed = false;  // characters had to be replaced
};

// The composed name of a recorder entry (long name or 8.3 form) as a PC file name: its padding
// blanks removed (Pomin_biale_znaki), then every byte the system's names cannot hold replaced by
// "_" (everywhere "/", NUL and control bytes; on Windows also \ : * ? " < > | and the blanks and
// dots a name would lose at its end); a name that is "." or ".." (or empty) becomes underscores,
// and on Windows a device's name (CON, PRN, AUX, NUL, COM0-9, LPT0-9 and their superscript
// digits, with or without an extension: "CON.wav") gets "_" behind it ("CON_.wav").
PcName pc_name_for(std::string_view recorder_name, PcSystem system = kHostPcSystem);

}  // namespace vem
