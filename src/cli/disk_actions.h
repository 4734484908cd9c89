#pragma once
// What the drive commands (mkpart, format, demo) do the same way: the --drive names and the
// size dialog stepped to a wanted size.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace vem {
struct DriveState;
class SizeDialog;
}  // namespace vem

namespace vem::cli {

// pcc 0, hdd1..hdd4 1..4, anything else -1.
int drive_number(std::string_view drive);
// The partition button of a drive number.
std::string partition_button(int drive);

// How the size dialog went.
struct DialogOutcome {
  bool shown = false;
  bool fits = true;                // the wanted size was reachable
  std::uint32_t smallest_mib = 0;  // the smallest size offered, when it was not
};

// What is done in the size dialog once it is shown: with a wanted size, "-" and "+" step it to
// the largest size not above size_mb MiB, then "FORMATOWANIE !"; without, the offered size is
// taken. "STOP" when even the smallest size is above the wanted one.
std::function<int(SizeDialog&)> size_dialog_action(const DriveState& drive, std::optional<std::uint32_t> size_mb,
                                                   DialogOutcome& outcome);

}  // namespace vem::cli
