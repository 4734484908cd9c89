// Commands of the drives: mkpart (a new partition with an empty volume) and format (quick
// format of the volume on the drive).

#include <charconv>
#include <iostream>
#include <optional>

#include "base/cp1250.h"
#include "app/session.h"
#include "cli/cli.h"
#include "cli/console_ui.h"
#include "cli/core_texts.h"
#include "cli/messages.h"
#include "cli/disk_actions.h"
#include "disk/boot_sector.h"
#include "disk/disk_stop.h"
#include "disk/mount.h"
#include "disk/new_partition.h"
#include "disk/quick_format.h"
#include "disk/size_dialog.h"
#include "fat/allocation.h"
#include "model/outcome.h"
#include "model/state.h"
#include "model/controls.h"

namespace vem::cli {
namespace {

// Creates or quick-formats the volume on the drive chosen by --drive, and registers both
// operations in the command table. Each command checks its words and the drive before touching the
// recorder, identifies the drive, collects the confirmations, and then runs the operation as one
// press through the session. The result is judged in two steps: first the session's outcome
// together with the operation's own stop reason, then whether the volume of that same drive is
// mounted. Only after both does it print the mount report and return 0; wrong usage returns 2.
constexpr std::string_view kMkpartUsage = "[--drive D] mkpart [--size-mb N]";
constexpr std::string_view kFormatUsage = "[--drive D] format";

int usage_error(std::string_view usage) {
  std::cerr << _("usage: vemctl ") << usage << "\n";
  return 2;
}

// The whole text must be digits, so "12x" is refused because parsing ends before the text does,
// and zero is refused too. The upper bound keeps N * 2048 sectors within 32 bits: 2097151 passes,
// 2097152 would need 2^32.
std::optional<std::uint32_t> parse_mib(const std::string& text) {
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v == 0 || v > 0xFFFFFFFFu / 2048) return std::nullopt;
  return v;
}

// Whether the last press left the volume of `drive` mounted.
bool mounted(Cli& c, int drive) {
  const VolumeState& v = c.session.state().vol;
  return v.Vol_mounted == 1 && v.Vol_drive == drive;
}

int mkpart(Cli& c, std::vector<std::string>& args) {
  // A --size-mb without its value stays in args, so the check below answers it with the usage
  // line.
  const auto size_text = take_value(args, "--size-mb");
  // Needed even though the table sets takes_words to false: the demo command calls run directly.
  if (!args.empty()) return usage_error(kMkpartUsage);
  std::optional<std::uint32_t> size_mb;
  // Parsed only when the option was given; otherwise size_mb stays empty, which asks for the
  // largest size offered.
  if (size_text && !(size_mb = parse_mib(*size_text))) return c.fail(_("--size-mb takes a whole number of MiB"));
  const int drive = drive_number(c.opt.drive);
  if (drive < 0) return usage_error(kMkpartUsage);
  // A person identifies the drive first: the disk's button also chooses the partition that is
  // shown (mounted) once the new one is made.
  if (!c.identify_drive()) return c.ident_failed();

  // The questions the window asks, answered by --yes, else asked on a terminal.
  const auto yes = [&c](const std::string& question) {
    // With --yes the question is not put on the terminal at all.
    return c.opt.yes || c.ui.ask_yes_no(question, kPartitionTitle);
  };
  PartitionChoice choice;
  choice.confirmed = yes(partition_question(static_cast<std::uint16_t>(drive)));
  DialogOutcome dialog;
  // The callback holds references to locals of this function, including dialog, so it must not be
  // called after mkpart returns. What chosen_size records in dialog is read again when a failure
  // is explained.
  choice.size = [&](std::uint32_t largest) {
    SizeChoice size = chosen_size(largest, size_mb, dialog);
    // A size choice that stopped has nothing to confirm. Otherwise the question names the size
    // that fat16_fit gives for the chosen sectors.
    if (size.result != SizeDialog::kStop) size.confirmed = yes(size_question(fat16_fit(size.sectors)));
    return size;
  };
  NewPartition& partition = c.session.new_partition();
  c.session.run(ctl::kPartitionClick[drive], [&] { partition.make(static_cast<std::uint16_t>(drive), choice); });
  const Outcome& o = c.session.outcome();
  if (!o.ok) switch (partition.stop()) {
      case DiskStop::not_confirmed:
        return c.fail(_("the new partition was not confirmed (answer Yes, or give --yes)"));
      case DiskStop::no_room:
        return c.fail(subst(_("no room for a new partition on %s: %s"), {c.opt.drive, told(o.failure)}));
      case DiskStop::size_stop:
        // Tells a request below the smallest size offered apart from other size stops, which carry
        // their reason in the outcome.
        if (!dialog.fits)
          return c.fail(subst(_("the smallest size offered is %s MiB"), {std::to_string(dialog.smallest_mib)}));
        return c.fail(subst(_("no new partition: %s"), {told(o.failure)}));
      case DiskStop::incomplete:
        return c.fail(subst(_("the new partition is incomplete: %s"), {told(o.failure)}));
      default:
        return c.fail(subst(_("no new partition: %s"), {told(o.failure)}));
    }
  const MountReport& m = c.session.mount().report();
  // A successful outcome alone is not enough: the report printed below describes this partition
  // only if this drive's volume is the mounted one.
  if (!mounted(c, drive)) return c.fail(subst(_("the new partition did not mount: %s"), {told(m.failure)}));
  c.ui.end_progress();
  std::cout << _("partition: ") << m.letter << " " << m.start << " " << m.size << "\n"
            << _("volume: ") << shown(m.label) << subst(_(" free %s"), {free_kb_text(m.free_kib)}) << "\n";
  return 0;
}

int format(Cli& c, std::vector<std::string>& args) {
  if (!args.empty()) return usage_error(kFormatUsage);
  const int drive = drive_number(c.opt.drive);
  if (drive < 0) return usage_error(kFormatUsage);
  if (!c.identify_drive()) return c.ident_failed();
  QuickFormat& quick_format = c.session.quick_format();
  // The window asks only when there is a volume to format.
  const bool confirmed =
      quick_format.volume_ready() && (c.opt.yes || c.ui.ask_yes_no(kFormatQuestion, kFormatTitle));
  // Runs even when confirmed is false, so that a refusal or a missing volume is reported through
  // the outcome and stop reason below.
  c.session.run(ctl::Button26Click, [&] { quick_format.format_mounted(confirmed); });
  const Outcome& o = c.session.outcome();
  if (!o.ok) switch (quick_format.stop()) {
      case DiskStop::not_confirmed:
        return c.fail(_("the format was not confirmed (answer Yes, or give --yes)"));
      case DiskStop::incomplete:
        return c.fail(subst(_("the format is incomplete: %s"), {told(o.failure)}));
      default:
        return c.fail(subst(_("not formatted: %s"), {told(o.failure)}));
    }
  if (!mounted(c, drive)) return c.fail(_("the formatted volume did not mount"));
  c.ui.end_progress();
  const MountReport& m = c.session.mount().report();
  // At most the first eight characters of the label are shown; a shorter label is printed whole.
  std::cout << _("formatted: ") << m.letter << " " << shown(m.label.substr(0, 8))
            << subst(_(" free %s"), {free_kb_text(m.free_kib)}) << "\n";
  return 0;
}

}  // namespace

void add_disk_commands(CommandTable& t) {
  // The last false makes the command line refuse stray words before the recorder is opened, and
  // the option entry tells it that --size-mb is followed by a value.
  t.push_back({"mkpart", kMkpartUsage,
               "make a new partition with an empty volume (--yes): the card's, or HDD1..HDD4 behind the one before; "
               "--size-mb steps the size dialog to the nearest size not above N MiB (default: the largest offered)",
               true, mkpart, {{"--size-mb", true}}, false});
  t.push_back({"format", kFormatUsage, "quick-format the drive's volume: empty root with its label, empty FATs (--yes)",
               true, format, {}, false});
}

}  // namespace vem::cli
