#include "disk/new_partition.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/bytes.h"
#include "model/outcome.h"
#include "model/state.h"
#include "disk/boot_sector.h"
#include "disk/chs.h"
#include "disk/geometry.h"
#include "disk/ident.h"
#include "disk/mount.h"
#include "disk/quick_format.h"
#include "records/first_sectors.h"
#include "disk/size_dialog.h"
#include "fat/new_names.h"
#include "fat/volume.h"
#include "link/sector_transfers.h"

namespace vem {
namespace {

constexpr std::uint32_t kMinDriveSecs = 32768;  // a drive this small gets no partition
constexpr std::uint32_t kMinOffer = 32768;      // nor a place with less room than this
constexpr std::uint32_t kFirstSec = 63;         // the card's and HDD1's partition start here
constexpr std::uint8_t kPartType = 0x0E;
constexpr const char* kQuestions[] = {"Nowa PARTYCJA A: ?", "Nowa PARTYCJA C: ?", "Nowa PARTYCJA D: ?",
                                      "Nowa PARTYCJA E: ?", "Nowa PARTYCJA F: ?"};

std::string hex2(const char* prefix, unsigned value) {
  char b[24];
  std::snprintf(b, sizeof b, "%s%02X", prefix, value);
  return b;
}

}  // namespace

std::string partition_question(std::uint16_t drive) { return drive <= 4 ? kQuestions[drive] : ""; }

std::string size_question(std::uint32_t sectors) {
  return std::to_string(sectors / 2048) + " MB - rozmiar nowej PARTYCJI \nKONTYNUOWAC ?";
}

NewPartition::NewPartition(Core core, SectorTransfers& sectors, Ident& ident, Chs& chs, QuickFormat& format, Mount& mount,
                           const Clock& clock)
    : core_(core),
      sectors_(sectors),
      ident_(ident),
      chs_(chs),
      format_(format),
      mount_(mount),
      clock_(clock) {}

bool NewPartition::make(std::uint16_t drive, const PartitionChoice& choice) {
  State& st = core_.st;
  const std::uint16_t previous = st.sec.Act_drive;
  stop_ = DiskStop::none;
  st.sec.Act_drive = drive;
  // The press's counts are the partition's sectors, not the identification's bytes before it.
  core_.outcome.asked = core_.outcome.done = 0;
  const IdentReport& id = ident_.report();
  bool wrote = false;
  if (!id.ok || id.disk != (drive != 0)) {
    // Drive_secs and the geometry would still be the other drive's, or stale.
    const Reason why(Why::ident_failed_no_partition);
    progress_->message(why);
    stopped(DiskStop::refused, why, false);
  } else if (choice.confirmed) {
    st.drive.New_heads = drive == 0 ? st.drive.Pcc_heads : st.drive.Hdd_heads;
    st.drive.New_spt = drive == 0 ? st.drive.Pcc_spt : st.drive.Hdd_spt;
    wrote = NowaPartycja(choice.size);
  } else {
    stopped(DiskStop::not_confirmed, Reason(Why::partition_not_confirmed), false);
  }
  // Nothing written: the drive addressed is again the one of the volume in memory.
  if (!wrote) st.sec.Act_drive = previous;
  return wrote;
}

// Where the partition of Act_drive goes and the largest size it may have; false (nothing
// written) when there is no room.
bool NewPartition::place(Place& p) {
  State& st = core_.st;
  const std::uint16_t d = st.sec.Act_drive;
  const std::uint64_t drive_secs = st.sec.Drive_secs;
  // Behind the partition's last sector stay at least one cylinder and 63 sectors.
  const std::uint64_t reserve =
      static_cast<std::uint64_t>(st.drive.New_heads) * static_cast<std::uint64_t>(st.drive.New_spt) + 63;
  std::uint64_t first = kFirstSec, last = 0;
  if (d <= 1) {
    const std::uint64_t total = std::min<std::uint64_t>(drive_secs, kMaxPartSecs);
    if (total < reserve + first) return refuse(Why::too_little_room);
    last = total - reserve;
  } else {
    st.sec.Fs_error = 0;
    // A table the read did not fill may be the other drive's: nothing is placed by it.
    if (const SectorResult r = read_checked(st, sectors_, 0, 0); !r)
      return stopped(DiskStop::refused, Reason(Why::table_unread, {}, read_cause(r.why)), false);
    std::memcpy(st.Mbr_sec.data(), st.Sec_buf.data(), kSector);
    st.sec.Sec_error = 0;
    const std::uint8_t* before = st.Mbr_sec.data() + part_entry_at(d - 2u);
    const std::uint32_t before_lba = ld32(before + part_entry::lba);
    if (before_lba == 0) return refuse(Why::no_partition_before);
    first = std::uint64_t{before_lba} + ld32(before + part_entry::sectors);
    if (first < kMinOffer || first > 0xFFFFFFFFu || drive_secs < reserve || drive_secs - reserve < first)
      return refuse(Why::nothing_behind_previous);
    last = drive_secs - reserve;
    if (last - first + 1 > kMaxPartSecs) last = first + kMaxPartSecs - 1;
  }
  if (last + 1 < first + kMinOffer) return refuse(Why::too_little_room);
  p.first = static_cast<std::uint32_t>(first);
  p.count = static_cast<std::uint32_t>(last - first + 1);
  return true;
}

bool NewPartition::table_entry(const Place& p, TableEntry& t) {
  const std::uint16_t d = core_.st.sec.Act_drive;
  const std::optional<ChsAddress> start = chs_.LBA_CHS(p.first, d), end = chs_.LBA_CHS(p.first + p.count - 1, d);
  if (!start || !end) return false;
  t.start_head = static_cast<std::uint8_t>(start->head);
  t.start_cylsec = CHS_CylSec(*start);
  t.end_head = static_cast<std::uint8_t>(end->head);
  t.end_cylsec = CHS_CylSec(*end);
  return true;
}

SectorResult NewPartition::write_table(const Place& p, const TableEntry& t) {
  State& st = core_.st;
  const std::uint16_t d = st.sec.Act_drive;
  // The target entry and every entry behind it go; the card and HDD1 also lose the boot code.
  std::uint8_t* m = st.Mbr_sec.data();
  const std::size_t from = d <= 1 ? 0 : part_entry_at(d - 1u);
  std::memset(m + from, 0, mbr::signature - from);
  std::uint8_t* e = m + part_entry_at(d <= 1 ? 0 : d - 1u);
  e[part_entry::boot_flag] = 0;
  e[part_entry::start_head] = t.start_head;
  st16(e + part_entry::start_cylsec, t.start_cylsec);
  e[part_entry::system_id] = kPartType;
  e[part_entry::end_head] = t.end_head;
  st16(e + part_entry::end_cylsec, t.end_cylsec);
  st32(e + part_entry::lba, p.first);
  st32(e + part_entry::sectors, p.count);
  m[mbr::signature] = mbr::sig0;
  m[mbr::signature + 1] = mbr::sig1;
  std::memcpy(st.Sec_buf.data(), m, kSector);
  // From here on the drive's table may no longer be what the geometry in memory was mounted from.
  st.vol.Vol_mounted = 0;
  return write_checked(st, sectors_, 0, 0);
}

SectorResult NewPartition::write_boot_sector(const Place& p) {
  State& st = core_.st;
  Zrob_Bootsector(st.Boot_sec);
  std::uint32_t time = 0, date = 0;
  dos_stamp(clock_(), time, date);
  // The serial number tells volumes apart: the moment of making, mixed with the partition's place.
  const std::uint32_t serial = ((date << 16) | (time & 0xFFFF)) ^ p.first;
  set_new_bpb(st.Boot_sec,
              {p.count, static_cast<std::uint8_t>(st.sec.Act_drive == 0 ? 0xF0 : 0xF8),
               static_cast<std::uint16_t>(st.drive.New_spt), static_cast<std::uint16_t>(st.drive.New_heads), serial});
  std::memcpy(st.Sec_buf.data(), st.Boot_sec.data(), kSector);
  return write_checked(st, sectors_, p.first, p.first);
}

// Records why the press stopped (the first reason is the cause) and returns `wrote`.
bool NewPartition::stopped(DiskStop stop, Reason why, bool wrote) {
  if (stop_ == DiskStop::none) stop_ = stop;
  core_.outcome.fail(std::move(why));
  return wrote;
}

void NewPartition::take_geometry(const Place& p) {
  State& st = core_.st;
  st.vol.Part_start = p.first;
  st.vol.Sec_per_clus = st.Boot_sec[boot_sec::sec_per_clus];
  progress_->shown(DiskText::sec_per_clus, hex2("SPC:", st.Boot_sec[boot_sec::sec_per_clus]));
  progress_->shown(DiskText::fat_size, hex2("FatS:", ld16(st.Boot_sec.data() + boot_sec::fat_secs)));
  set_geometry(st, p.count);
}

// A press answered Yes that finds no room is told why; nothing has been written.
bool NewPartition::refuse(Why why) {
  const Reason no_room(why);
  progress_->message(no_room);
  return stopped(DiskStop::no_room, no_room, false);
}

bool NewPartition::NowaPartycja(const std::function<SizeChoice(std::uint32_t largest)>& size) {
  State& st = core_.st;
  DriveState& dr = st.drive;
  if (st.sec.Drive_secs <= kMinDriveSecs) return refuse(Why::drive_too_small);
  if (dr.New_heads <= 0 || dr.New_spt <= 0) {
    // Without the drive's own translation there is neither the end-of-drive reserve nor the
    // CHS fields of the entry; a made-up geometry would write fields nothing else agrees with.
    const Reason why(Why::no_chs_no_partition);
    progress_->message(why);
    return stopped(DiskStop::refused, why, false);
  }
  // A drive reported not ready since the last mount is written to only after it is read again.
  if (st.sec.Sec_error) {
    sectors_.Error_1();
    return stopped(DiskStop::refused, Reason(Why::drive_not_ready_earlier), false);
  }
  Place p;
  if (!place(p)) return false;  // place() said why

  const SizeChoice chosen = size ? size(p.count) : SizeChoice{};
  if (chosen.result == SizeDialog::kStop) return stopped(DiskStop::size_stop, Reason(Why::size_stopped), false);
  // More clusters than FAT16 numbers would make other systems refuse the volume or take it for
  // FAT32; only sizes near the top of the 32, 64 and 128 sector cluster bands are lowered.
  if (chosen.sectors == 0 || chosen.sectors > p.count)  // no size the dialog can give
    return stopped(DiskStop::size_stop, Reason(Why::size_unfit), false);
  p.count = fat16_fit(chosen.sectors);
  core_.outcome.asked = p.count;
  if (!chosen.confirmed) return stopped(DiskStop::not_confirmed, Reason(Why::size_not_confirmed), false);
  if (chosen.result != SizeDialog::kAccept)
    return stopped(DiskStop::size_stop, Reason(Why::size_dialog_closed), false);

  // Both ends are converted before anything is changed: a failed conversion writes nothing.
  TableEntry t;
  if (!table_entry(p, t)) return stopped(DiskStop::refused, Reason(Why::no_chs_ends), false);
  // A failed write has shown its message (Error_1 or the refusal); the drive may hold part of it.
  if (const SectorResult r = write_table(p, t); !r)
    return stopped(DiskStop::incomplete, write_failure(r, Why::table_not_written), true);
  if (const SectorResult r = write_boot_sector(p); !r)
    return stopped(DiskStop::incomplete, write_failure(r, Why::boot_sector_not_written), true);
  take_geometry(p);
  // The format records its own reason; the partition's counts are set again behind it.
  format_.Quick_Format();
  if (format_.stop() != DiskStop::none && stop_ == DiskStop::none) stop_ = DiskStop::incomplete;
  core_.outcome.asked = p.count;
  core_.outcome.done = core_.outcome.ok ? p.count : 0;
  mount_.Odczyt_Partycji();
  return true;
}

}  // namespace vem
