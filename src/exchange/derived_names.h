#pragma once
// New names for a file whose name is taken, when the overwrite question is answered No: a letter
// "B" to "S" goes in front of the name's last four characters (its extension, as in 'songB.wav').

#include <string>

#include "fat/new_names.h"  // kNewNameMax

namespace vem {

constexpr int kDerivedNames = 18;  // "B" .. "S"

// The name of round `round` (0 for "B"). A name of fewer than five characters gets " _ _ " first
// ('a.b' -> 'a.b B_ _ '). The result holds at most 64 characters: a longer name loses characters
// in front of the letter, so its last four stay.
std::string derived_name(const std::string& name, int round);

}  // namespace vem
