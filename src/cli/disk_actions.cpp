/*
 * Names the drives and steps the size dialog to a wanted size. size_dialog_action returns a
 * callback that presses the buttons and reads drive.Part_secs back after each press, so drive and
 * outcome have to outlive it.
 */
#include "cli/disk_actions.h"

#include <string>

#include "model/state.h"
#include "disk/size_dialog.h"
#include "model/controls.h"

namespace vem::cli {

int drive_number(std::string_view drive) {
  if (drive == "pcc") return 0;
  for (int d = 1; d <= 4; ++d)
    if (drive == "hdd" + std::to_string(d)) return d;
  return -1;
}

std::string partition_button(int drive) { return std::string(ctl::kPartitionClick[drive]); }

std::function<int(SizeDialog&)> size_dialog_action(const DriveState& drive, std::optional<std::uint32_t> size_mb,
                                                   DialogOutcome& outcome) {
  return [&drive, size_mb, &outcome](SizeDialog& dialog) {
    outcome.shown = true;
    if (!size_mb) return SizeDialog::kAccept;
    // 2048 sectors of 512 bytes are 1 MiB; 64 bits keep the product from overflowing.
    const std::uint64_t target = std::uint64_t{*size_mb} * 2048;
    while (drive.Part_secs > target) {
      const std::uint32_t before = drive.Part_secs;
      dialog.Button4Click();
      // A press that changes nothing means the smallest size is reached; without this test the
      // loop would never end.
      if (drive.Part_secs == before) {
        outcome.fits = false;
        outcome.smallest_mib = drive.Part_secs >> 11;
        return SizeDialog::kStop;
      }
    }
    while (drive.Part_secs + std::uint64_t{dialog.size_step()} <= target) {
      const std::uint32_t before = drive.Part_secs;
      dialog.Button3Click();
      if (drive.Part_secs == before) break;
    }
    return SizeDialog::kAccept;
  };
}

}  // namespace vem::cli
