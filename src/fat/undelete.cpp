#include "fat/undelete.h"

#include <cstring>
#include <string_view>

#include "base/bytes.h"
#include "fat/dir_edit.h"
#include "fat/dir_search.h"
#include "fat/names.h"
#include "fat/volume.h"
#include "fat/writeback.h"

namespace vem {
namespace {

// Long names of up to 20 pieces, as other systems write them.
constexpr std::uint32_t kMaxPieces = 20;

bool deleted_piece(const DirView& dir, std::uint32_t j, std::uint8_t checksum) {
  return dir.first(j) == kDeleted && dir.attr(j) == kAttrLfn && dir.entry(j)[lfn_entry::checksum] == checksum;
}

// The long name in the deleted pieces in front of entry i: piece k lies at i - k. Sets the pieces
// that hold it; empty when they hold no whole name.
std::string deleted_long_name(const DirView& dir, std::uint32_t i, std::uint32_t& pieces) {
  pieces = 0;
  if (i == 0 || dir.attr(i - 1) != kAttrLfn) return {};
  const std::uint8_t checksum = dir.entry(i - 1)[lfn_entry::checksum];
  std::string name;
  std::uint32_t k = 1;
  for (; k <= kMaxPieces && k <= i && deleted_piece(dir, i - k, checksum); ++k) {
    const std::uint8_t* e = dir.entry(i - k);
    for (std::size_t j = 0; j < lfn_entry::chars; ++j) {
      const std::uint16_t unit = ld16(e + lfn_entry::char_at(j));
      if (unit == 0 || unit == 0xFFFF) {
        pieces = k;
        return name;
      }
      name += static_cast<char>(Trans_Kat_ASCII(unit));
    }
  }
  // A name that fills its last piece has no terminating zero: whole only when nothing in front
  // of the pieces is a long-name entry, which might have held more of it.
  if (k > i || dir.attr(i - k) != kAttrLfn) {
    pieces = k - 1;
    return name;
  }
  return {};
}

// A byte an 8.3 name may begin with, as FAT writers make short names.
bool short_name_start(unsigned b) {
  static constexpr std::string_view kRefused = "\"*+,./:;<=>?[\\]|";
  return b > 0x20 && b != 0x7F && b != kDeleted && !(b >= 'a' && b <= 'z') && kRefused.find(static_cast<char>(b)) == std::string_view::npos;
}

// The one first byte whose 8.3 name has this checksum (each byte gives another: the checksum
// turns the first byte through steps that lose nothing); 0 when that byte begins no 8.3 name,
// and the pieces were another name's.
std::uint8_t first_byte_for(const std::uint8_t* entry, std::uint8_t checksum) {
  std::uint8_t name[dir_entry::short_len];
  std::memcpy(name, entry, sizeof name);
  for (unsigned b = 0; b <= 0xFF; ++b) {
    name[0] = static_cast<std::uint8_t>(b);
    if (LFN_CRC(name) == checksum) return short_name_start(b) ? static_cast<std::uint8_t>(b) : 0;
  }
  return 0;
}

// The 8.3 name as shown: blanks of the padding left out, "." before an extension.
std::string shown_short(const std::uint8_t* name11) {
  auto trimmed = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
  const std::string base = trimmed(std::string(reinterpret_cast<const char*>(name11), dir_entry::name_len));
  const std::string ext =
      trimmed(std::string(reinterpret_cast<const char*>(name11) + dir_entry::ext, dir_entry::ext_len));
  return ext.empty() ? base : base + "." + ext;
}

Recovery recovery_of(const State& st, std::uint32_t cluster, std::uint32_t clusters) {
  std::uint32_t free = 0;
  for (std::uint32_t k = 0; k < clusters; ++k)
    if (in_volume(st, cluster + k) && fat_entry(st, cluster + k) == 0) ++free;
  return free == clusters ? Recovery::recoverable : free == 0 ? Recovery::overwritten : Recovery::partly_overwritten;
}

}  // namespace

std::vector<DeletedFile> deleted_files(const DirView& dir, const State& st) {
  std::vector<DeletedFile> out;
  const std::uint32_t cluster_bytes = std::uint32_t{st.vol.Sec_per_clus} * kSector;
  for (std::uint32_t i = 0; i < dir.count() && dir.first(i) != kEndMark; ++i) {
    const std::uint8_t attr = dir.attr(i);
    if (dir.first(i) != kDeleted || attr == kAttrLfn || (attr & (kAttrDir | kAttrLabel)) != 0) continue;
    const std::uint8_t* e = dir.entry(i);
    DeletedFile f;
    f.index = i;
    f.attr = attr;
    f.time = ld16(e + dir_entry::time);
    f.date = ld16(e + dir_entry::date);
    f.cluster = ld16(e + dir_entry::cluster);
    f.size = ld32(e + dir_entry::size);
    f.name = deleted_long_name(dir, i, f.pieces);
    if (!f.name.empty()) f.first_byte = first_byte_for(e, dir.entry(i - 1)[lfn_entry::checksum]);
    f.is_long = f.first_byte != 0;
    if (!f.is_long) {
      f.pieces = 0;
      f.name = std::string(1, '?').append(shown_short(e), 1);
    }
    f.clusters = cluster_bytes == 0 ? 0 : static_cast<std::uint32_t>((std::uint64_t{f.size} + cluster_bytes - 1) / cluster_bytes);
    f.recovery = f.size == 0 ? Recovery::recoverable : recovery_of(st, f.cluster, f.clusters);
    out.push_back(std::move(f));
  }
  return out;
}

std::string short_name_with(const DirView& dir, const DeletedFile& file, std::uint8_t first_byte) {
  std::uint8_t name[dir_entry::short_len];
  std::memcpy(name, dir.entry(file.index), sizeof name);
  name[0] = first_byte;
  return shown_short(name);
}

UndeleteResult undelete_in_place(State& st, Writeback& writeback, const DeletedFile& file, std::uint8_t first_byte) {
  using End = UndeleteResult::End;
  if (!volume_usable(st) || st.sec.Fs_error || st.sec.Sec_error)
    return {End::refused, Reason(Why::undelete_latched)};
  if (file.recovery != Recovery::recoverable) return {End::refused, Reason(Why::undelete_overwritten)};
  if (!short_name_start(first_byte)) return {End::refused, Reason(Why::undelete_no_first_letter)};
  const DirView dir = DirView::of(st);
  std::uint8_t short_name[dir_entry::short_len];
  std::memcpy(short_name, dir.entry(file.index), sizeof short_name);
  short_name[0] = first_byte;
  if (find_short_name(dir, short_name) >= 0 || find_by_name(dir, shown_short(short_name)).index >= 0 ||
      (file.is_long && find_by_name(dir, file.name).index >= 0))
    return {End::refused, Reason(Why::undelete_name_taken)};

  for (std::uint32_t k = 0; k < file.clusters; ++k)
    set_fat_entry(st, file.cluster + k, k + 1 < file.clusters ? static_cast<std::uint16_t>(file.cluster + k + 1) : 0xFFFF);
  if (const SectorResult r = writeback.Zapis_FAT(); !r) {
    // What reached the drive is at most a chain nobody owns; the next FAT write sets it free again.
    for (std::uint32_t k = 0; k < file.clusters; ++k) set_fat_entry(st, file.cluster + k, 0);
    return {End::failed, Reason(Why::fat_not_written, {}, Reason(r.why))};
  }
  DirEdit edit(st);
  edit.entry(file.index)[dir_entry::name] = first_byte;
  for (std::uint32_t k = 1; k <= file.pieces; ++k)
    edit.entry(file.index - k)[lfn_entry::order] =
        static_cast<std::uint8_t>(k | (k == file.pieces ? lfn_entry::last_flag : 0));
  if (const Writeback::DirWrite w = writeback.write_dir_changes(); !w.result) {
    edit.undo_unwritten();
    return {End::failed, Reason(Why::undelete_dir_failed, {}, Reason(w.result.why))};
  }
  edit.commit();
  return {};
}

}  // namespace vem
