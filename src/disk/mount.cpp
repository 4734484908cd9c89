#include "disk/mount.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/bytes.h"
#include "disk/boot_sector.h"
#include "disk/disk_stop.h"
#include "disk/geometry.h"
#include "fat/allocation.h"
#include "fat/dir_view.h"
#include "fat/directory.h"
#include "fat/fat_load.h"
#include "fat/volume.h"
#include "link/sector_transfers.h"
#include "model/state.h"
#include "records/first_sectors.h"

namespace vem {
namespace {

constexpr std::int32_t kMaxRootEntries = static_cast<std::int32_t>(kDirBufSectors * 16);

Reason not_fat16(std::string_view found) { return Reason(Why::not_fat16, {w(std::string(found))}); }

std::string hex(const char* prefix, unsigned value, int digits) {
  char b[24];
  std::snprintf(b, sizeof b, "%s%0*X", prefix, digits, value);
  return b;
}

constexpr std::uint64_t kMinFat16Clusters = 4085;  // fewer and every reader takes it for FAT12

// The name of the directory's volume label entry (before its end mark), or empty when it has none.
std::string volume_label_of(const DirView& dir) {
  for (std::uint32_t i = 0; i < dir.count() && dir.first(i) != kEndMark; ++i)
    if (dir.first(i) != kDeleted && dir.attr(i) != kAttrLfn && (dir.attr(i) & kAttrLabel))
      return std::string(reinterpret_cast<const char*>(dir.entry(i) + dir_entry::name), dir_entry::short_len);
  return {};
}

}  // namespace

std::string_view fat_type_of(const Bytes<512>& boot, std::uint32_t part_secs) {
  const Layout l = layout_of(boot);
  if (l.fat_secs == 0) return "FAT32";  // its FAT size lies in the FAT32 fields
  const std::uint32_t total16 = ld16(boot.data() + boot_sec::total_secs16);
  std::uint64_t total = total16 != 0 ? total16 : ld32(boot.data() + boot_sec::total_secs32);
  if (total == 0) total = part_secs;
  const std::uint64_t clusters = l.sec_per_clus == 0 || total <= l.overhead ? 0 : (total - l.overhead) / l.sec_per_clus;
  if (clusters < kMinFat16Clusters) return "FAT12";
  if (clusters > kMaxFat16Clusters) return "FAT32";
  return "FAT16";
}

Mount::Mount(Core core, SectorTransfers& sectors, Directory& directory, Allocation& allocation)
    : core_(core), sectors_(sectors), directory_(directory), allocation_(allocation) {}

// A field shown and reported alike.
void Mount::show(DiskText what, std::string MountReport::*field, std::string text) {
  progress_->shown(what, text);
  report_.*field = std::move(text);
}

void Mount::show_letter() {
  static constexpr const char* kLetters[] = {"A:", "C:", "D:", "E:", "F:"};
  const std::uint16_t d = core_.st.sec.Act_drive;
  show(DiskText::letter, &MountReport::letter, d < 5 ? kLetters[d] : "Error");
}

// The recorder list is about to show another volume (or none): what the window says about the
// previous list's selection goes with it, and the next click starts counting afresh.
void Mount::forget_selection() {
  NavState& nav = core_.st.nav;
  nav.Rec_sel_count = 0;
  nav.Rec_sel_kib = 0;
  nav.Dir_click = 0;
  progress_->selection_forgotten();
}

// Why a read of the volume's `what` stopped the mount, with the link's own words as the cause.
Reason Mount::unread(Why what) const { return Reason(what, {}, read_cause(sectors_.failure())); }

// A mount that stopped half way: nothing of the previous volume may be written with what the
// new one has already replaced, so the geometry is made unusable and the directory forgotten.
void Mount::invalidate(Reason why) {
  report_.failure = std::move(why);
  State& st = core_.st;
  st.vol.Vol_mounted = 0;
  st.vol.Sec_per_clus = 0;
  if (st.sec.Act_drive < st.vol.Clus_count.size()) st.vol.Clus_count[st.sec.Act_drive] = 0;
  st.dir.Dir_count = 0;
  st.dir.In_subdir = 0;
  progress_->volume_forgotten();
  forget_selection();
  progress_->shown(DiskText::free_space, "");
  show(DiskText::letter, &MountReport::letter, "Error");
}

// A volume the mount will not take: the message says why, then the mount stops half way.
void Mount::refuse(Reason why) {
  progress_->message(why);
  invalidate(std::move(why));
}

// Why a boot sector cannot be mounted, or empty when it can: the program writes only FAT16, with
// its own buffers. A FAT12 or FAT32 volume written with 16-bit entries would be corrupted.
Reason Mount::refuse_boot_sector(std::uint32_t part_secs) const {
  const State& st = core_.st;
  const Layout l = layout_of(st.Boot_sec);
  if (l.bytes_per_sec != static_cast<std::int32_t>(kSector))
    return Reason(Why::boot_sector_sector_size);
  if (l.sec_per_clus == 0) return Reason(Why::boot_sector_no_cluster_size);
  if (l.reserved < 1) return Reason(Why::boot_sector_no_reserved);
  if (l.fat_secs == 0) return not_fat16("FAT32");
  if (l.fat_secs < 1 || l.fat_secs > static_cast<std::int32_t>(kFatBufSectors))
    return Reason(Why::boot_sector_fat_size);
  if (l.root_entries < 0 || l.root_entries > kMaxRootEntries)
    return Reason(Why::boot_sector_root_size);
  if (l.overhead >= part_secs || (part_secs - l.overhead) / l.sec_per_clus == 0)
    return Reason(Why::boot_sector_past_partition);
  if (const std::string_view type = fat_type_of(st.Boot_sec, part_secs); type != "FAT16") return not_fat16(type);
  // The clusters the program works with come from the partition entry: they must be FAT16's too.
  const std::uint64_t clusters = (part_secs - l.overhead) / l.sec_per_clus;
  if (clusters > kMaxFat16Clusters) return not_fat16("FAT32");
  const std::uint64_t fat_entries = std::min<std::uint64_t>(static_cast<std::uint64_t>(l.fat_secs) * 256, 65536);
  if (clusters + 2 > fat_entries) return Reason(Why::boot_sector_fat_too_small);
  if (st.vol.Part_start + l.overhead > 0xFFFFFFFFu) return Reason(Why::partition_past_drive);
  return {};
}

void Mount::Odczyt_Partycji() {
  State& st = core_.st;
  SectorState& s = st.sec;
  VolumeState& v = st.vol;
  const std::uint16_t previous = s.Act_drive;
  s.Act_drive = s.Drive_nr != 0 ? 1 : 0;
  report_ = {};
  if (s.Drive_secs == 0 || s.Drive_nr > 4) {
    report_.failure = Reason(Why::no_drive_sectors);
    show_letter();
    return;
  }
  // The master boot record. A failed read leaves Mbr_sec as it was and mounts nothing.
  s.Sec_error = 0;
  if (!read_checked(st, sectors_, 0, 0)) {
    invalidate(unread(Why::table_unread));
    return;
  }
  std::memcpy(st.Mbr_sec.data(), st.Sec_buf.data(), kSector);
  s.Sec_error = 0;
  const std::uint8_t* entry = st.Mbr_sec.data() + part_entry_at(s.Drive_nr <= 1 ? 0 : s.Drive_nr - 1u);
  const std::uint32_t part_secs = ld32(entry + part_entry::sectors);
  const std::uint32_t part_lba = ld32(entry + part_entry::lba);
  report_.entry_read = true;
  show(DiskText::entry_size, &MountReport::size, std::to_string(part_secs >> 1) + " kB");
  show(DiskText::entry_start, &MountReport::start, hex("PS:", part_lba, 8));
  show(DiskText::entry_type, &MountReport::system_id, hex("ID:", entry[part_entry::system_id], 2));
  if (part_secs == 0 || part_secs == 0xFFFFFFFFu) {
    report_.failure = Reason(Why::empty_partition_entry, {w(report_.size), w(report_.start), w(report_.system_id)});
    s.Act_drive = previous;  // an empty entry: the previous volume stays current
    show_letter();
    return;
  }

  // From here on the new volume replaces the old one. Fs_error is the old volume's latch: it is
  // cleared only now, so an empty entry cannot release writes of the volume that stays.
  report_.partition_found = true;
  s.Fs_error = 0;
  s.Act_drive = s.Drive_nr;
  v.Part_start = part_lba;
  forget_selection();
  if (part_lba >= s.Drive_secs) {
    refuse(Reason(Why::partition_past_drive));
    return;
  }
  // A volume reaching past what a request can address would fail the link at its far clusters,
  // not the volume: it is refused here.
  if (std::uint64_t{part_lba} + part_secs > kLbaLimit) {
    refuse(Reason(Why::partition_past_lba28));
    return;
  }
  // The boot sector alone: FAT 1 and the root are read next, each once, where it tells.
  if (!read_checked(st, sectors_, part_lba, part_lba)) {
    invalidate(unread(Why::boot_sector_unread));
    return;
  }
  std::memcpy(st.Boot_sec.data(), st.Sec_buf.data(), kSector);
  v.Sec_per_clus = st.Boot_sec[boot_sec::sec_per_clus];
  show(DiskText::sec_per_clus, &MountReport::sec_per_clus, hex("SPC:", st.Boot_sec[boot_sec::sec_per_clus], 2));
  show(DiskText::fat_size, &MountReport::fat_size, hex("FS:", ld16(st.Boot_sec.data() + boot_sec::fat_secs), 2));
  if (Reason why = refuse_boot_sector(part_secs)) {
    refuse(std::move(why));
    return;
  }

  set_geometry(st, part_secs);

  if (!load_fat(st, sectors_)) {
    invalidate(unread(Why::fat_unread));
    return;
  }
  // A root that cannot be read would leave the previous volume's directory in Dir_buf.
  if (!directory_.Read_root_DIR()) {
    invalidate(unread(Why::root_unread));
    return;
  }
  report_.free_kib = allocation_.free_kib();
  report_.label = volume_label_of(DirView::of(st));
  progress_->shown(DiskText::free_space, free_kb_text(report_.free_kib));
  report_.mounted = true;
  v.Vol_mounted = 1;
  v.Vol_drive = s.Act_drive;
  st.dir.In_subdir = 0;
  st.dir.Up_of = kNoWayIn;  // the way in to a directory of the volume read before says nothing here
  show_letter();
}

}  // namespace vem
