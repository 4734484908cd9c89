#include "fat/dir_listing.h"

#include <cstring>

#include "base/bytes.h"
#include "records/dir_entries.h"

namespace vem {
namespace {

constexpr char kDirColumn[] = "<D>";

}  // namespace

// Digits that do not fit are cut, not rounded, and the unit letter stands in place of the decimal
// point: 5 gives two blanks and "5", 1250 gives "1k2", 123456 gives "M12", 4294967295 gives "4G2".
std::string Rozmiar_xky(std::uint32_t s) {
  const auto d = [](std::uint32_t v) { return std::to_string(v); };
  if (s < 1000) return std::string(3 - d(s).size(), ' ').append(d(s));
  if (s < 10000) return d(s / 1000) + 'k' + d(s % 1000 / 100);
  if (s < 100000) return d(s / 1000) + 'k';
  if (s < 1000000) return std::string("M").append(d(s / 10000));  // tenths of a megabyte
  if (s < 10000000) return d(s / 1000000) + 'M' + d(s % 1000000 / 100000);
  if (s < 100000000) return d(s / 1000000) + 'M';
  if (s < 1000000000) return std::string("G").append(d(s / 10000000));
  return d(s / 1000000000) + 'G' + d(s % 1000000000 / 100000000);
}

std::string list_item_name(const std::string& text) { return text.size() > 6 ? text.substr(0, text.size() - 6) : text; }

DirListing list_directory(const DirView& dir, bool root) {
  DirListing out;
  for (std::uint32_t i = 0; i < dir.count(); ++i) {
    out.last = static_cast<std::int32_t>(i);
    const std::uint8_t* e = dir.entry(i);
    if (e[dir_entry::name] == kEndMark) {
      if (root) continue;
      break;
    }
    if (e[dir_entry::attr] == kAttrLfn) {
      out.gather.take(e);
      continue;
    }
    const ComposedName composed = out.gather.compose(e);
    std::string item = composed.name + " / ";
    item += e[dir_entry::attr] == kAttrDir ? std::string(kDirColumn) : Rozmiar_xky(ld32(e + dir_entry::size));
    const bool dot = std::memcmp(e + dir_entry::name, ".       ", dir_entry::name_len) == 0;
    if (e[dir_entry::name] != kDeleted && (root || !dot)) {
      out.items.push_back(std::move(item));
      out.entries.push_back(i);
      out.long_names.push_back(composed.is_long);
      if (!composed.is_long && long_name_cut_off(dir, i))
        out.notes.push_back(long_name_cut_off_note(composed.name, "pokazany"));
    }
  }
  return out;
}

bool lists_a_directory(std::string_view item) { return item.ends_with(kDirColumn); }

// Walks back from the short entry to the slot flagged 0x40. A 70-character name takes 6 pieces of
// 13, so that slot has order 0x46, and 6 > 5 gives true.
bool long_name_cut_off(const DirView& dir, std::uint32_t i) {
  constexpr std::uint32_t kMostPieces = 20;  // 255 characters
  if (i >= dir.count()) return false;
  const std::uint8_t sum = LFN_CRC(dir.entry(i));
  for (std::uint32_t j = i, step = 0; j > 0 && step < kMostPieces; --j, ++step) {
    const std::uint8_t* e = dir.entry(j - 1);
    const std::uint8_t order = e[lfn_entry::order];
    // A piece that is deleted or carries another checksum does not belong to this short entry, so
    // nothing was cut.
    if (e[dir_entry::attr] != kAttrLfn || order == kDeleted || e[lfn_entry::checksum] != sum) return false;
    // The first slot holds the last piece, flagged 0x40, numbered with the count of pieces.
    if (order & 0x40) return (order & 0x3F) > kMaxLfnPieces && (order & 0x3F) <= kMostPieces;
  }
  return false;
}

std::string long_name_cut_off_note(const std::string& shown, const char* how) {
  return shown + " - nazwa dluzsza niz 64 znaki, " + how + " pod nazwa 8.3";
}

}  // namespace vem
