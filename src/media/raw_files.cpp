/*
 * Moves raw data between PC files and either the buffer image Ram_buf or sectors of the active
 * drive. A sector read sends one request per chunk, fetches the recorder's buffer into Ram_buf and
 * appends it to the PC file; a sector write reads a piece of the file into Sec_buf and passes its
 * range to Write_n_sec through First_sec and Last_sec. The operations share State's open files,
 * buffers and error flags, and leave their counts and failure reason in core_.outcome. Typed
 * sector numbers and whole ranges are checked before the first request goes out.
 */
#include "media/raw_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/cp1250.h"
#include "link/buffer_transfers.h"
#include "link/sector_transfers.h"
#include "model/outcome.h"
#include "model/state.h"

namespace vem {
namespace {
// The piece size of save_buffer's writes: four of them make the 131072-byte image.
constexpr std::size_t kRamHalf = 32768;
}

// Each digit shifts the value left by four bits, so the limit of eight digits keeps any from being
// pushed out of the 32 bits. "1A2" goes 1, 0x1A, 0x1A2 = 418. A space, a sign or a "0x" prefix
// makes the whole text invalid.
std::optional<std::uint32_t> parse_hex_lba(const std::string& text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : text) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  return v;
}

// The widths are minimums: 0x12345 gives "012345", while 0x1234567 gives "1234567". parse_hex_lba
// reads either form back to the same number.
std::string lba_text(std::uint32_t lba) {
  char s[16];
  std::snprintf(s, sizeof s, "%02X%04X", lba >> 16, lba & 0xFFFF);
  return s;
}

// One shared object whose calls do nothing, so progress_ is never null and needs no test before
// use.
RawProgress& RawProgress::none() {
  static RawProgress nobody;
  return nobody;
}

// The transfers are kept by reference and must outlive this object.
RawFiles::RawFiles(Core core, BufferTransfers& buffers, SectorTransfers& sectors)
    : core_(core), buffers_(buffers), sectors_(sectors) {}

// Looked up on every call, so a later set_progress on the transfers takes effect here too.
SectorProgress& RawFiles::shown() const { return sectors_.progress(); }

// A refusal is both shown and recorded as the outcome's failure, so callers only have to return on
// an empty result.
std::optional<std::uint32_t> RawFiles::typed_lba(const TypedField& typed) {
  auto lba = parse_hex_lba(typed.text);
  if (!lba) {
    const Reason why(Why::not_hex_sector, {w(typed.field), w(typed.text)});
    shown().message(why);
    core_.outcome.fail(why);
  }
  return lba;
}

bool RawFiles::open_in_file(const std::vector<std::string>& paths, Reason& why) {
  State& st = core_.st;
  // Closed before the choice is looked at, so a cancelled dialog or a failed open leaves no
  // earlier file to be read by mistake.
  st.pc.In_file.close();
  if (paths.empty()) {
    why = Reason(Why::no_file_chosen);
    return false;
  }
  if (!st.pc.In_file.open(paths.front(), "rb")) {
    why = Reason(Why::cannot_open_pc, {pc(paths.front()), pc(std::strerror(errno))});
    return false;
  }
  st.pc.Open_name = paths.front();
  shown().step(from_utf8(paths.front()));
  return true;
}

void RawFiles::save_buffer(const std::optional<std::string>& path) {
  State& st = core_.st;
  Outcome& out = core_.outcome;
  out.asked = kRamBytes;
  // A cancelled dialog must not write into a file chosen by an earlier operation.
  st.pc.Out_file.close();
  if (path) st.pc.Out_file.open(*path, "wb");
  // One test covers both a cancelled dialog and a failed open, since the file was closed above;
  // path tells them apart for the reason.
  if (!st.pc.Out_file.is_open()) {
    shown().step("Bledy  ");
    out.fail(path ? Reason(Why::cannot_create_pc, {pc(*path), pc(std::strerror(errno))}) : Reason(Why::no_file_chosen));
    return;
  }
  shown().step("Write OK");
  // The count is added to, so it must be zero on entry. A short write does not end the loop; the
  // total is compared below.
  for (std::size_t i = 0; i < 4; ++i) out.done += st.pc.Out_file.write(st.Ram_buf.data() + i * kRamHalf, kRamHalf);
  // The flush comes first because buffered bytes can still fail to reach the disk after every
  // write has reported success.
  if (!st.pc.Out_file.flush() || out.done < kRamBytes) {
    shown().step("Bledy  ");  // the disk is full or the file went away
    out.fail(Reason(Why::pc_write_failed, {pc(*path), pc(std::strerror(errno))}));
  }
}

void RawFiles::load_buffer(const std::vector<std::string>& chosen) {
  State& st = core_.st;
  Outcome& out = core_.outcome;
  Reason why;
  if (!open_in_file(chosen, why)) {
    shown().step("Bledy  ");
    out.fail(why);
    return;
  }
  // A file longer than the buffer is cut to its first 131072 bytes; a shorter one leaves the rest
  // of Ram_buf as it was.
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(st.pc.In_file.size(), kRamBytes));
  out.asked = n;
  out.done = st.pc.In_file.read(st.Ram_buf.data(), n);
  if (out.done < n) out.fail(Reason(Why::pc_read_short, {pc(st.pc.Open_name), number(out.done)}));
}

void RawFiles::read_sectors(const TypedField& typed_first, const TypedField& typed_last,
                            const std::function<std::optional<std::string>()>& target) {
  State& st = core_.st;
  Outcome& out = core_.outcome;
  const auto first = typed_lba(typed_first);
  if (!first) return;
  const auto last = typed_lba(typed_last);
  if (!last) return;
  st.sec.First_sec = *first;
  st.sec.Last_sec = *last;
  progress_->first_sector(*first);
  progress_->last_sector(*last);
  if (*last < *first) {
    out.fail(Reason(Why::last_below_first));
  } else {
    // Widened before subtracting: 0 to FFFFFFFF is 2^32 sectors, which would wrap to 0 in 32 bits.
    out.asked = std::uint64_t{*last} - *first + 1;
    if (*last >= kLbaLimit) {
      shown().note("LBA28 !");  // refused whole: such a request would read a low sector
      out.fail(Reason(Why::read_beyond_lba28));
    } else {
      out.done = read_sectors_to_file(*first, *last, target);
    }
    if (!out.ok) {
      shown().tally(std::to_string(out.done) + "/" + std::to_string(out.asked) + " SEC in file");
      // The reason found so far becomes the cause inside a new one that says how many sectors
      // reached the file.
      out.failure = Reason(Why::sectors_to_file, {number(out.done), number(out.asked)}, out.failure);
    }
  }
  st.pc.Out_file.close();
  shown().step("Read SEC END");
}

std::uint32_t RawFiles::read_sectors_to_file(std::uint32_t first, std::uint32_t last,
                                             const std::function<std::optional<std::string>()>& choose) {
  State& st = core_.st;
  Outcome& out = core_.outcome;
  SectorProgress& shown = this->shown();
  shown.step("RD_SEC_START");
  const std::uint64_t total = std::uint64_t{last} - first + 1;
  // One step per request: the bar is full when the last one is sent, however long the range.
  shown.begin(requests_for(total));
  std::optional<std::string> target;
  bool asked = false;
  std::uint32_t in_file = 0;
  for (std::uint64_t lba = first; lba <= last; lba += kChunkSectors) {
    // The last chunk takes what is left: for sectors 0 to 99 the requests carry 96 and then 4.
    const auto g = static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunkSectors, std::uint64_t{last} - lba + 1));
    shown.note(std::to_string(lba - first + g) + "/" + std::to_string(total));
    // The result has to be tested rather than Link_error, because a not-ready reply sets
    // Link_error to 0 and, with false passed here, leaves Sec_error alone as well.
    if (!sectors_.request('r', g, static_cast<std::uint32_t>(lba), "RD_SEC_Request", false)) {
      out.fail(link_failure());
      return in_file;
    }
    shown.step("RD_SEC_REQ_OK");
    // The file is asked for once, after the first request has succeeded, so a drive that cannot be
    // read never brings up the question. Later chunks reuse the answer.
    if (!asked) {
      asked = true;
      if (choose) target = choose();
    }
    buffers_.Read_Buf(g);
    if (st.link.Link_error) {
      out.fail(link_failure());
      return in_file;
    }
    shown.step("RD_SEC_RD_Buf");
    st.pc.Out_file.close();
    // Append mode keeps what the file already held, and lets each chunk follow the last although
    // the file is reopened every time.
    if (!target || !st.pc.Out_file.open(*target, "ab")) {
      shown.step("Bledy  ");
      out.fail(target ? Reason(Why::cannot_open_pc, {pc(*target), pc(std::strerror(errno))}) : Reason(Why::no_file_chosen));
      return in_file;
    }
    shown.step("Write OK");
    if (st.pc.Out_file.write(st.Ram_buf.data(), g * kSector) != g * kSector || !st.pc.Out_file.flush()) {
      shown.step("Bledy  ");  // the disk is full or the file went away
      out.fail(Reason(Why::pc_write_failed, {pc(*target), pc(std::strerror(errno))}));
      return in_file;
    }
    // Counted only after the flush, so a chunk that failed part way is not reported as received.
    in_file += g;
    progress_->file_done(*target, std::uint64_t{in_file} * kSector, total * kSector);
  }
  return in_file;
}

// Gives a general reason when the transfers recorded none, so a failure is not left without words.
Reason RawFiles::link_failure() const {
  const Reason& why = sectors_.failure();
  return why.empty() ? Reason(Why::link_failed) : why;
}

void RawFiles::write_sectors(bool confirmed, const std::vector<std::string>& chosen, const TypedField& first) {
  State& st = core_.st;
  SectorProgress& shown = this->shown();
  Outcome& out = core_.outcome;
  if (!confirmed) {
    out.fail(Reason(Why::sector_write_not_confirmed));
    return;
  }
  Reason why;
  if (!open_in_file(chosen, why)) {
    shown.step("Bledy  ");
    shown.step("WRITE SEC END");
    out.fail(why);
    return;
  }
  const auto b = typed_lba(first);
  if (!b) {
    st.pc.In_file.close();
    return;
  }
  const std::uint64_t s = st.pc.In_file.size();
  progress_->first_sector(*b);
  // A file of 50000 bytes gives one full chunk of 49152 and a rest of 848. The rest holds one
  // whole sector, so 97 sectors are asked for and the last is b + 96.
  const std::uint64_t c = s / kChunkBytes, r = s % kChunkBytes;
  progress_->last_sector(static_cast<std::uint32_t>(*b + kChunkSectors * c + r / kSector - 1));
  out.asked = s / kSector;
  if (!sectors_fit(*b, out.asked)) {
    st.pc.In_file.close();
    shown.step("WRITE SEC END");
    return;
  }
  shown.step("WR_SEC_START");
  st.sec.First_sec = *b;
  const std::uint64_t chunks = c + (r ? 1 : 0);
  // Two steps per piece, its own and its request's: the bar is full when the last one is sent.
  shown.begin(static_cast<std::uint32_t>(std::clamp<std::uint64_t>(2 * chunks, 1, INT32_MAX)));
  // Writes one piece of the file; false when the operation must stop.
  auto write_piece = [&](std::uint64_t bytes, std::uint64_t index) {
    shown.note(std::to_string(index) + "/" + std::to_string(chunks));
    progress_->piece();
    if (st.pc.In_file.read(st.Sec_buf.data(), bytes) != bytes) {
      out.fail(Reason(Why::pc_read_failed, {pc(st.pc.Open_name)}));
      return false;
    }
    // Last_sec is inclusive: a full chunk of 49152 bytes ends at First_sec + 95.
    st.sec.Last_sec = static_cast<std::uint32_t>(st.sec.First_sec + bytes / kSector - 1);
    const std::uint32_t written = sectors_.Write_n_sec().sectors;
    out.done += written;
    progress_->file_done(st.pc.Open_name, out.done * kSector, out.asked * kSector);
    st.written.forget();  // the FAT or the directory may lie under these sectors
    if (st.sec.Sec_error) {
      sectors_.Error_1();
      // Sec_error is not cleared by the transfers, so it may be set although this piece was
      // written whole; the link's words then do not apply and the drive-changed reason is given.
      out.fail(written < bytes / kSector ? link_failure() : Reason(Why::drive_changed_since));
      return false;
    }
    if (st.link.Link_error) {
      shown.note("Write Buf Err");
      out.fail(link_failure());
      return false;
    }
    // Write_n_sec can refuse a range with neither error flag set, which only the short count
    // reveals.
    if (written < bytes / kSector) {
      out.fail(Reason(Why::sectors_refused));
      return false;
    }
    shown.step("WR_SECb");
    return true;
  };
  bool go_on = true;
  for (std::uint64_t i = 1; i <= c && go_on; ++i) {
    go_on = write_piece(kChunkBytes, i);
    // Moved on only after success, so a failed piece leaves First_sec at its own start.
    if (go_on) st.sec.First_sec += kChunkSectors;
  }
  // Only whole sectors are written; a rest below one sector is an empty range, refused.
  if (go_on && r != 0) go_on = write_piece(r, chunks);
  // The whole sectors are already on the drive by now; the operation still fails, naming the bytes
  // left over, 336 for the 50000-byte file.
  if (go_on && s % kSector != 0)
    out.fail(Reason(Why::not_whole_sector, {number(s % kSector)}));
  if (!out.ok) {
    // Names the sectors confirmed written: 96 from 0x12345 on give "012345..0123A4". With none
    // written there is no last sector to name.
    const std::string range =
        out.done ? lba_text(*b) + ".." + lba_text(static_cast<std::uint32_t>(*b + out.done - 1)) : "none";
    shown.tally(std::to_string(out.done) + "/" + std::to_string(out.asked) + " SEC: " + range);
    out.failure = out.done ? Reason(Why::sectors_written_range, {number(out.done), number(out.asked), w(range)}, out.failure)
                           : Reason(Why::sectors_written, {number(out.done), number(out.asked)}, out.failure);
  }
  if (st.sec.Sec_error) return;  // stops at once; the file stays open
  st.pc.In_file.close();
  shown.step("WRITE SEC END");
}

// A write of `sectors` from `first` on must lie wholly below the drive's end and below what a
// request can address; refused whole, before anything is sent, as Write_n_sec refuses.
bool RawFiles::sectors_fit(std::uint32_t first, std::uint64_t sectors) {
  State& st = core_.st;
  // The sum below is taken in 64 bits, so a start near the top of the 32-bit range cannot wrap
  // round and seem to fit. An end equal to the limit is allowed, as it is one past the last
  // sector.
  const std::uint64_t end = std::min<std::uint64_t>(st.sec.Drive_secs, kLbaLimit);
  if (sectors == 0 || first + sectors <= end) return true;
  // Fs_error doubles as the mark that the message was shown: while it stays 1, further refusals
  // give only the note and the outcome.
  if (st.sec.Fs_error == 0) shown().message(Reason(Why::no_such_sector));
  st.sec.Fs_error = 1;
  shown().note(first + sectors > kLbaLimit ? "LBA28 !" : "NOT_SEC");
  // Capped because the range's end may not fit the 32 bits that lba_text takes.
  const auto last = static_cast<std::uint32_t>(std::min<std::uint64_t>(first + sectors - 1, UINT32_MAX));
  core_.outcome.fail(first + sectors > kLbaLimit
                        ? Reason(Why::write_beyond_lba28, {w(lba_text(first)), w(lba_text(last))})
                        : Reason(Why::write_beyond_drive, {w(lba_text(first)), w(lba_text(last)), number(st.sec.Drive_secs)}));
  return false;
}

}  // namespace vem
