#include "link/sector_transfers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/state.h"
#include "link/buffer_transfers.h"
#include "link/link.h"

namespace vem {
namespace {

// Eight is the least width, not the most: 255 gives 000000FF, and a value past 32 bits keeps its
// extra digits, up to 16, which s has room for.
std::string hex8(std::uint64_t v) {
  char s[24];
  std::snprintf(s, sizeof s, "%08llX", static_cast<unsigned long long>(v));
  return s;
}

std::string fraction(std::uint32_t done, std::uint32_t total) {
  return std::to_string(done) + "/" + std::to_string(total);
}

}  // namespace

SectorProgress& SectorProgress::none() {
  static SectorProgress nobody;
  return nobody;
}

SectorTransfers::SectorTransfers(Core core, Link& link, BufferTransfers& buffers)
    : core_(core), link_(link), buffers_(buffers) {}

SectorResult SectorTransfers::request(char op, std::uint32_t count, std::uint32_t lba, const char* arrival_text,
                                      bool set_sec_error) {
  using End = SectorResult::End;
  State& st = core_.st;
  if (std::uint64_t{lba} + count > kLbaLimit) {
    st.link.Link_error = 1;
    progress_->note("LBA28 !");
    link_.set_failure(Reason(Why::beyond_lba28, {w(hex8(lba + count - 1))}));
    return SectorResult::failed(End::link_failed, link_.failure());
  }
  const Packet packet = Pkt_sec(op, static_cast<std::uint8_t>(count), lba, st.sec.Act_drive != 0);
  progress_->request(packet);
  st.link.Link_error = 1;
  if (!link_.Send_packet(packet)) return SectorResult::failed(End::link_failed, link_.failure());
  const Reply reply =
      link_.Check_reply(Rep_sec_ok, ReplyMode::polled, [&] { progress_->step(arrival_text); });
  if (reply == Reply::none) return SectorResult::failed(End::link_failed, link_.failure());
  if (reply == Reply::mismatch) {
    if (std::memcmp(st.Reply_buf.data(), Rep_not_rdy.data(), 8) == 0) {
      progress_->note("NOT_RDY");
      link_.set_failure(Reason(Why::drive_not_ready));
      if (set_sec_error) st.sec.Sec_error = 1;
      return SectorResult::failed(End::not_ready, link_.failure());
    }
    progress_->note("NOT_ACK");
    link_.set_failure(Reason(Why::not_acknowledged));
    st.link.Link_error = 1;  // so that callers can tell it from a complete transfer
    return SectorResult::failed(End::link_failed, link_.failure());
  }
  return {};
}

SectorResult SectorTransfers::Read_n_sec() {
  State& st = core_.st;
  SectorResult result;
  SectorProgress& shown = *progress_;
  shown.step("Read n SEC");
  const std::uint32_t first = st.sec.First_sec, last = st.sec.Last_sec;
  if (last >= first) {
    shown.step("RD_SEC_START");
    const std::uint32_t total = last - first + 1;
    if (total <= kMaxTransferSectors) {
      shown.begin(requests_for(total));
      const ChunkPlan plan(total);
      std::uint32_t chunk = std::min<std::uint32_t>(total, kChunkSectors), done = chunk;
      std::size_t position = 0;
      for (std::uint64_t lba = first; lba <= last; lba += kChunkSectors) {
        shown.note(fraction(done, total));
        if (SectorResult r = request('r', chunk, static_cast<std::uint32_t>(lba), "RD_SEC_Request", true); !r) {
          r.sectors = result.sectors;
          result = std::move(r);
          break;
        }
        shown.step("RD_SEC_REQ_OK");
        buffers_.Read_Buf(chunk);
        if (st.link.Link_error) {
          result = SectorResult::failed(SectorResult::End::link_failed, link_.failure(), result.sectors);
          break;
        }
        shown.step("RD_SEC_RD_Buf");
        std::memcpy(st.Sec_buf.data() + position, st.Ram_buf.data(), chunk * kSector);
        position += chunk * kSector;
        result.sectors = static_cast<std::uint32_t>(position / kSector);
        if (on_chunk_read && !on_chunk_read(result.sectors) && lba + kChunkSectors <= last) {
          result = SectorResult::failed(SectorResult::End::stopped, Reason(Why::stopped_by_reader), result.sectors);
          break;
        }
        plan.advance(chunk, done);
      }
    }
  }
  shown.step("Read SEC END");
  return result;
}

SectorResult SectorTransfers::Write_n_sec() {
  State& st = core_.st;
  SectorProgress& shown = *progress_;
  shown.step("Write n SEC");
  const std::uint32_t first = st.sec.First_sec, last = st.sec.Last_sec;
  SectorResult result;
  if (last < first || last >= st.sec.Drive_secs) {
    if (st.sec.Fs_error == 0) shown.message(Reason(Why::no_such_sector));
    st.sec.Fs_error = 1;
    result = SectorResult::failed(SectorResult::End::refused,
                                  Reason(Why::outside_drive, {number(first), number(last)}));
  } else {
    shown.step("WR_SEC_START");
    const std::uint32_t total = last - first + 1;
    if (total <= kMaxTransferSectors) {
      shown.begin_write(requests_for(total));
      const ChunkPlan plan(total);
      std::uint32_t chunk = std::min<std::uint32_t>(total, kChunkSectors), done = chunk;
      std::size_t position = 0;
      for (std::uint64_t lba = first; lba <= last; lba += kChunkSectors) {
        std::memcpy(st.Ram_buf.data(), st.Sec_buf.data() + position, chunk * kSector);
        position += chunk * kSector;
        buffers_.Write_Buf(chunk);
        if (st.link.Link_error) {
          result = SectorResult::failed(SectorResult::End::link_failed, link_.failure(), result.sectors);
          break;
        }
        shown.step("WR_SEC_RD_Buf");
        shown.note(fraction(done, total));
        if (SectorResult r = request('w', chunk, static_cast<std::uint32_t>(lba), "WR_SEC_Request", true); !r) {
          r.sectors = result.sectors;
          result = std::move(r);
          break;
        }
        shown.step("WR_SEC_REQ_OK");
        result.sectors += chunk;
        plan.advance(chunk, done);
      }
    }
  }
  shown.step("Write SEC END");
  return result;
}

// Writes the batch's first `count` sectors. The drive not ready keeps the whole batch held; any
// other end takes them out of it, and what is left moves to the batch's front.
SectorResult SectorTransfers::flush_batch(std::uint32_t count) {
  State& st = core_.st;
  SectorState& s = st.sec;
  const std::uint32_t keep_first = s.First_sec, keep_last = s.Last_sec;
  s.First_sec = s.Batch_first;
  s.Last_sec = s.Batch_first + count - 1;
  std::memcpy(st.Sec_buf.data(), st.Batch_buf.data(), static_cast<std::size_t>(count) * kSector);
  SectorResult result = Write_n_sec();
  if (s.Sec_error) {
    Error_1();
    return result;
  }
  s.First_sec = keep_first;
  s.Last_sec = keep_last;
  const std::uint32_t rest = s.Batch_count - count;
  if (rest == 0) {
    Drop_batch();
    return result;
  }
  std::memmove(st.Batch_buf.data(), st.Batch_buf.data() + static_cast<std::size_t>(count) * kSector,
               static_cast<std::size_t>(rest) * kSector);
  s.Batch_first += count;
  s.Batch_count = rest;
  return result;
}

SectorResult SectorTransfers::Write_n_sec_B(bool final) {
  State& st = core_.st;
  SectorState& s = st.sec;
  // An empty or oversized range never enters the batch buffers: Write_n_sec refuses it itself.
  if (s.Last_sec < s.First_sec || s.Last_sec - s.First_sec >= kMaxTransferSectors) return Write_n_sec();
  const std::uint32_t n = s.Last_sec - s.First_sec + 1;
  if (s.Batch_open && s.First_sec > s.Batch_last + 1 && fill_joins(s.First_sec - s.Batch_last - 1)) {
    const std::uint32_t gap = s.First_sec - s.Batch_last - 1;
    std::memset(st.Batch_buf.data() + static_cast<std::size_t>(s.Batch_count) * kSector, 0,
                static_cast<std::size_t>(gap) * kSector);
    s.Batch_last += gap;
    s.Batch_count += gap;
  }
  fill_ = 0;
  const bool follows = s.Batch_open && s.First_sec == s.Batch_last + 1;
  // A held batch and the new range must fit one Write_n_sec together; if not, write the batch
  // on its own first. A range that does not follow the batch waits in Hold_buf while the batch
  // is written.
  // A flush that failed on the link ends the call as one refused by the drive does: a later
  // successful write would clear Link_error and the failure would pass unseen.
  if (s.Batch_open && (!follows || s.Batch_count + n > kMaxTransferSectors)) {
    std::memcpy(st.Hold_buf.data(), st.Sec_buf.data(), static_cast<std::size_t>(n) * kSector);
    if (SectorResult r = flush_batch(s.Batch_count); !r) return r;
    std::memcpy(st.Sec_buf.data(), st.Hold_buf.data(), static_cast<std::size_t>(n) * kSector);
  }
  if (!s.Batch_open) {
    s.Batch_open = 1;
    s.Batch_first = s.First_sec;
    s.Batch_count = 0;
  }
  std::memcpy(st.Batch_buf.data() + static_cast<std::size_t>(s.Batch_count) * kSector, st.Sec_buf.data(),
              static_cast<std::size_t>(n) * kSector);
  s.Batch_last = s.Last_sec;
  s.Batch_count += n;
  if (final) return Flush_batch();
  // Whole chunks go out and the rest waits for what follows it: a long run of clusters of any
  // size costs one request per 96 sectors.
  if (const std::uint32_t whole = s.Batch_count / kChunkSectors * kChunkSectors; whole > 0) return flush_batch(whole);
  return {};
}

SectorResult SectorTransfers::Flush_batch() {
  SectorState& s = core_.st.sec;
  if (!s.Batch_open || s.Batch_count == 0) return {};
  return flush_batch(s.Batch_count);
}

void SectorTransfers::Drop_batch() {
  core_.st.sec.Batch_open = 0;
  core_.st.sec.Batch_count = 0;
  fill_ = 0;
}

void SectorTransfers::allow_fill(std::uint32_t sectors) {
  const SectorState& s = core_.st.sec;
  fill_ = s.Batch_open ? sectors : 0;
  fill_after_ = s.Batch_last;
}

// Only where the gap lies in what allow_fill gave, the batch's open chunk would carry it anyway,
// and it is cheaper written than a request.
bool SectorTransfers::fill_joins(std::uint32_t gap) const {
  const SectorState& s = core_.st.sec;
  return fill_ != 0 && fill_after_ == s.Batch_last && gap <= fill_ && gap <= kGapWorthReading &&
         s.Batch_count % kChunkSectors != 0 && s.Batch_count + gap + (s.Last_sec - s.First_sec + 1) <= kMaxTransferSectors;
}

const Reason& SectorTransfers::failure() const { return link_.failure(); }

void SectorTransfers::Error_1() { progress_->message(Reason(Why::drive_changed)); }

}  // namespace vem
