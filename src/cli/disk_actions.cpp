/*
 * Maps drive names to numbers and finds a partition size by pressing the size dialog's own buttons
 * on a local DriveState, so the result is one the dialog can reach.
 */
#include "cli/disk_actions.h"

#include <string>

#include "disk/size_dialog.h"
#include "model/state.h"

namespace vem::cli {

int drive_number(std::string_view drive) {
  if (drive == "pcc") return 0;
  for (int d = 1; d <= 4; ++d)
    if (drive == "hdd" + std::to_string(d)) return d;
  return -1;
}

SizeChoice chosen_size(std::uint32_t largest, std::optional<std::uint32_t> size_mb, DialogOutcome& outcome) {
  DriveState drive;
  drive.Part_secs = drive.Part_secs_max = largest;
  SizeDialog dialog(drive);
  dialog.FormShow();
  const auto ended = [&drive](int result) { return SizeChoice{result, drive.Part_secs, false}; };
  if (!size_mb) return ended(SizeDialog::kAccept);
  // MiB to 512-byte sectors: 100 gives 204800. In 32 bits the product would overflow from 2097152
  // MiB up.
  const std::uint64_t target = std::uint64_t{*size_mb} * 2048;
  while (drive.Part_secs > target) {
    const std::uint32_t before = drive.Part_secs;
    dialog.Button4Click();
    // A press that changes nothing is the dialog's lower limit; without this check the loop would
    // not end.
    if (drive.Part_secs == before) {
      outcome.fits = false;
      outcome.smallest_mib = drive.Part_secs >> 11;
      return ended(SizeDialog::kStop);
    }
  }
  while (drive.Part_secs + std::uint64_t{dialog.size_step()} <= target) {
    const std::uint32_t before = drive.Part_secs;
    dialog.Button3Click();
    if (drive.Part_secs == before) break;
  }
  return ended(SizeDialog::kAccept);
}

}  // namespace vem::cli
