#include "folder/raw_sectors.h"

#include <algorithm>
#include <cstring>

#include "folder/file_reader.h"
#include "link/link.h"

namespace vem {
namespace {

constexpr std::uint32_t kChunk = kChunkSectors;

// The sectors of the request that failed at `bad`, within a transfer that was to end at `last`.
std::uint32_t chunk_end(std::uint32_t bad, std::uint32_t last) { return std::min(bad + kChunk - 1, last); }

}  // namespace

RawSectors::RawSectors(Session& session, ServerLog& log) : session_(session), log_(log) {}

void RawSectors::select(const RawFile& file) {
  State& st = session_.state();
  st.sec.Act_drive = file.disk ? 1 : 0;
  st.sec.Drive_secs = file.drive_sectors;  // the bound of the writes
  st.link.Link_error = 0;
}

bool RawSectors::in_window(const RawFile& file, std::uint32_t lba) const {
  return window_disk_ == file.disk && lba >= window_lba_ && lba - window_lba_ < window_.size() / kSector;
}

SectorResult RawSectors::read_into_window(std::uint32_t first, std::uint32_t last) {
  State& st = session_.state();
  st.sec.First_sec = first;
  st.sec.Last_sec = last;
  SectorResult r = session_.sectors().Read_n_sec();
  const std::size_t at = window_.size();
  window_.resize(at + std::size_t{r.sectors} * kSector);
  std::memcpy(window_.data() + at, st.Sec_buf.data(), std::size_t{r.sectors} * kSector);
  return r;
}

int RawSectors::fill(const RawFile& file, std::uint32_t first, std::uint32_t last, std::uint32_t limit) {
  select(file);
  window_.clear();
  window_disk_ = file.disk;
  window_lba_ = first;
  const std::uint32_t ahead = std::min<std::uint64_t>({std::uint64_t{first} + kWindowSectors, limit,
                                                      std::uint64_t{first} + kMaxTransferSectors}) - 1;
  SectorResult r = read_into_window(first, std::max(last, ahead));
  if (r) return 0;
  const std::uint32_t came_to = first + r.sectors;  // the first sector of the chunk that failed
  if (r.end != SectorResult::End::not_ready) {
    const int e = failed(file, false, came_to, chunk_end(came_to, std::max(last, ahead)), r);
    return came_to > last ? 0 : e;  // what was asked came, if not all that was read ahead
  }
  session_.state().sec.Sec_error = 0;
  if (came_to > last) return 0;
  // The read-ahead met a bad chunk: what was asked and did not come is asked for alone, since the
  // bad sector may lie beyond it.
  r = read_into_window(came_to, last);
  if (r) return 0;
  const std::uint32_t bad = came_to + r.sectors;
  return failed(file, false, bad, chunk_end(bad, last), r);
}

long RawSectors::read(const RawFile& file, std::uint64_t offset, std::size_t size, char* out) {
  if (broken_) return -EIO;
  if (offset >= file.bytes() || size == 0) return 0;
  size = static_cast<std::size_t>(std::min<std::uint64_t>(size, file.bytes() - offset));
  const std::uint32_t last = file.first + static_cast<std::uint32_t>((offset + size - 1) / kSector);
  for (std::size_t done = 0; done < size;) {
    const std::uint64_t at = offset + done;
    const std::uint32_t lba = file.first + static_cast<std::uint32_t>(at / kSector);
    if (!in_window(file, lba)) {
      const std::uint32_t asked = std::min<std::uint32_t>(last, lba + kMaxTransferSectors - 1);
      if (const int r = fill(file, lba, asked, file.first + file.sectors); r != 0) {
        window_.clear();
        return r;
      }
    }
    const std::size_t from = std::size_t{lba - window_lba_} * kSector + at % kSector;
    const std::size_t n = std::min(size - done, window_.size() - from);
    std::memcpy(out + done, window_.data() + from, n);
    done += n;
  }
  return static_cast<long>(size);
}

long RawSectors::write(const RawFile& file, std::uint64_t offset, std::size_t size, const char* data) {
  if (broken_) return -EIO;
  if (size == 0) return 0;
  if (offset >= file.bytes() || size > file.bytes() - offset) return -ENOSPC;
  const std::uint64_t head = offset / kSector * kSector;
  const std::uint64_t tail = (offset + size + kSector - 1) / kSector * kSector;
  std::vector<char> sectors(tail - head);
  // The sectors the write covers only in part keep the rest of their bytes.
  if (offset != head && read(file, head, kSector, sectors.data()) != static_cast<long>(kSector)) return -EIO;
  if ((offset + size) % kSector != 0 &&
      read(file, tail - kSector, kSector, sectors.data() + sectors.size() - kSector) != static_cast<long>(kSector))
    return -EIO;
  std::memcpy(sectors.data() + (offset - head), data, size);
  window_.clear();
  State& st = session_.state();
  const std::uint32_t first = file.first + static_cast<std::uint32_t>(head / kSector);
  const auto count = static_cast<std::uint32_t>(sectors.size() / kSector);
  for (std::uint32_t done = 0; done < count;) {
    const std::uint32_t n = std::min<std::uint32_t>(count - done, kMaxTransferSectors);
    select(file);
    st.sec.First_sec = first + done;
    st.sec.Last_sec = first + done + n - 1;
    std::memcpy(st.Sec_buf.data(), sectors.data() + std::size_t{done} * kSector, std::size_t{n} * kSector);
    if (const SectorResult r = session_.sectors().Write_n_sec(); !r)
      return failed(file, true, first + done + r.sectors,
                    chunk_end(first + done + r.sectors, first + done + n - 1), r);
    done += n;
  }
  return static_cast<long>(size);
}

int RawSectors::failed(const RawFile& file, bool write, std::uint32_t first, std::uint32_t last,
                       const SectorResult& r) {
  Link& link = session_.link();
  State& st = session_.state();
  const Why what = write ? (file.disk ? Why::disk_sectors_not_written : Why::card_sectors_not_written)
                         : (file.disk ? Why::disk_sectors_not_read : Why::card_sectors_not_read);
  Reason where(what, {pc(file.name), number(first), number(last)}, r.why);
  if (link.lost()) {
    broken_ = true;
    log_.line(Reason(Why::folder_gone, {}, std::move(where)));
    return -EIO;
  }
  // As a new read of the partition table does: the not-ready latch taken back, and what a garbled
  // exchange left queued not taken for the next call's reply.
  st.sec.Sec_error = 0;
  link.status_query();
  if (st.link.Rx_bytes != 0) link.Drain_queue();
  log_.line(where);
  return -EIO;
}

}  // namespace vem
