#pragma once
// What the drive commands (mkpart, format, demo) do the same way: the --drive names and the
// size chosen as the size dialog would step to it.

#include <cstdint>
#include <optional>
#include <string_view>

#include "disk/new_partition.h"

namespace vem::cli {

// pcc 0, hdd1..hdd4 1..4, anything else -1.
int drive_number(std::string_view drive);

// How the size was chosen.
struct DialogOutcome {
  bool fits = true;                // the wanted size was reachable
  std::uint32_t smallest_mib = 0;  // the smallest size offered, when it was not
};

// The size the size dialog, shown with `largest`, reaches by "-" and "+" when it is stepped to the
// largest size not above size_mb MiB, with "FORMATOWANIE !"; without a wanted size, `largest`.
// "STOP" when even the smallest size is above the wanted one. Not confirmed: the caller answers.
SizeChoice chosen_size(std::uint32_t largest, std::optional<std::uint32_t> size_mb, DialogOutcome& outcome);

}  // namespace vem::cli
