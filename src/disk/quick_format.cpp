#include "disk/quick_format.h"

#include <cstring>
#include <string>

#include "base/bytes.h"
#include "model/outcome.h"
#include "model/state.h"
#include "disk/mount.h"
#include "records/first_sectors.h"
#include "fat/directory.h"
#include "records/dir_entries.h"
#include "fat/new_names.h"
#include "fat/volume.h"
#include "fat/writeback.h"
#include "link/sector_transfers.h"

namespace vem {
std::string volume_label(std::uint16_t drive) {
  std::string label = "DYSK_      ";
  label[5] = drive == 0 ? 'A' : static_cast<char>(0x42 + drive);
  return label;
}

QuickFormat::QuickFormat(Core core, SectorTransfers& sectors, Directory& directory, Writeback& writeback, Mount& mount,
                         const Clock& clock)
    : core_(core), sectors_(sectors), directory_(directory), writeback_(writeback), mount_(mount), clock_(clock) {}

// Whether the current geometry can be formatted: every write of the format lies behind the
// partition's first sector, inside Dir_buf's and Fat_buf's reach.
bool QuickFormat::usable_geometry() const {
  const State& st = core_.st;
  const VolumeState& v = st.vol;
  const std::int32_t fat_secs = lds16(st.Boot_sec.data() + boot_sec::fat_secs);
  if (!volume_usable(st) || st.sec.Act_drive > 4) return false;
  if (fat_secs < 1 || fat_secs > static_cast<std::int32_t>(kFatBufSectors)) return false;
  if (v.Root_secs == 0 || v.Root_secs > kDirBufSectors) return false;
  if (v.Fat1_start <= v.Part_start || v.Root_start < v.Fat1_start + 2u * static_cast<std::uint32_t>(fat_secs))
    return false;
  return std::uint64_t{v.Root_start} + v.Root_secs <= 0xFFFFFFFFu;
}

void QuickFormat::put_label_entry() {
  State& st = core_.st;
  std::uint8_t* e = st.Entry_block.data() + kDirEntryAt;
  std::memset(e, 0, kEntry);
  const std::string label = volume_label(st.sec.Act_drive);
  std::memcpy(e + dir_entry::name, label.data(), dir_entry::short_len);
  e[dir_entry::attr] = kAttrLabel;
  std::uint32_t time = 0, date = 0;
  dos_stamp(clock_(), time, date);
  st16(e + dir_entry::time, time);
  st16(e + dir_entry::date, date);
}

// Records why the format stopped (the first reason is the cause); false.
bool QuickFormat::stopped(DiskStop stop, Reason why) {
  if (stop_ == DiskStop::none) stop_ = stop;
  core_.outcome.fail(std::move(why));
  return false;
}

// Refused before anything is written, with the message that says why.
bool QuickFormat::refuse(Why why) {
  const Reason refusal(why);
  progress_->message(refusal);
  return stopped(DiskStop::refused, refusal);
}

bool QuickFormat::Quick_Format() {
  State& st = core_.st;
  VolumeState& v = st.vol;
  Outcome& o = core_.outcome;
  stop_ = DiskStop::none;
  if (!usable_geometry()) return refuse(Why::format_bad_geometry);
  // A drive reported not ready since the last mount is written to only after it is read again.
  if (st.sec.Sec_error) {
    sectors_.Error_1();
    return stopped(DiskStop::refused, Reason(Why::drive_not_ready_earlier));
  }
  const auto fat_secs = static_cast<std::uint32_t>(lds16(st.Boot_sec.data() + boot_sec::fat_secs));
  o.asked = v.Root_secs + 2 * fat_secs + 1;
  o.done = 0;
  // Both FATs are rewritten whole: what an earlier operation latched about the old ones must not
  // leave the old FAT behind an emptied root.
  st.sec.Fs_error = 0;
  if (!directory_.Read_root_DIR())
    return stopped(DiskStop::refused, Reason(Why::root_unread, {}, read_cause(sectors_.failure())));

  const std::size_t root_bytes = std::size_t{v.Root_secs} * kSector;
  std::memset(st.Dir_buf.data(), 0, root_bytes);
  std::memcpy(st.Sec_buf.data(), st.Dir_buf.data(), root_bytes);
  if (const SectorResult r = write_checked(st, sectors_, v.Root_start, v.Root_start + v.Root_secs - 1); !r)
    return stopped(DiskStop::incomplete, write_failure(r, Why::root_not_written));
  o.done += v.Root_secs;

  const auto fat_entries = fat_secs * 256u;
  for (std::uint32_t c = 0; c < fat_entries; ++c) set_fat_entry(st, c, 0);
  // Entry 0 carries the cluster count less one, as the recorder's own formatting leaves it.
  set_fat_entry(st, 0, static_cast<std::uint16_t>(clus_top(st) - 1));
  set_fat_entry(st, 1, kChainEnd);
  // A failed FAT write has shown its message; the label still goes on.
  if (const SectorResult r = writeback_.Zapis_FAT(); !r)
    stopped(DiskStop::incomplete, write_failure(r, Why::fat_not_written));
  else
    o.done += 2 * fat_secs;

  if (!directory_.Read_root_DIR())
    return stopped(DiskStop::incomplete, Reason(Why::emptied_root_unread, {}, read_cause(sectors_.failure())));
  put_label_entry();
  std::memcpy(st.Dir_buf.data(), st.Entry_block.data() + kDirEntryAt, kEntry);
  std::memcpy(st.Sec_buf.data(), st.Dir_buf.data(), kSector);
  if (const SectorResult r = write_checked(st, sectors_, v.Root_start, v.Root_start); !r)
    return stopped(DiskStop::incomplete, write_failure(r, Why::label_not_written));
  o.done += 1;
  return true;
}

bool QuickFormat::volume_ready() const {
  const State& st = core_.st;
  return st.sec.Drive_secs != 0 && st.vol.Vol_mounted == 1 && st.vol.Vol_drive == st.sec.Act_drive;
}

void QuickFormat::format_mounted(bool confirmed) {
  stop_ = DiskStop::none;
  if (core_.st.sec.Drive_secs == 0) {
    stopped(DiskStop::refused, Reason(Why::no_drive_identified));
    return;
  }
  // Only the geometry a completed mount made for the drive now addressed is formatted. Anything
  // else (nothing mounted since start-up, a mount that stopped half way, a partition table
  // written since) could put the root and the label anywhere; a zero Root_start would put the
  // label over the master boot record.
  if (!volume_ready()) {
    refuse(Why::no_volume_to_format);
    return;
  }
  if (!confirmed) {
    stopped(DiskStop::not_confirmed, Reason(Why::format_not_confirmed));
    return;
  }
  Quick_Format();
  mount_.Odczyt_Partycji();
}

}  // namespace vem
