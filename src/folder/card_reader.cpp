/*
 * Moves sectors between a caller's buffer and the drive in bounded requests through the session's
 * one Sec_buf, and decides after a failure whether later calls may go on. Both transfers test
 * broken_ first and the thread's cache_only flag second, before they touch the session state. A
 * failed request ends in fail(), which logs the cause and sets broken_ for a lost link or a sector
 * error; nothing in this code clears it again.
 */
#include "folder/card_reader.h"

#include <cerrno>
#include <cstring>

#include "fat/volume.h"

namespace vem {
namespace {

// Kept per thread, so that one thread answering from memory does not hold up the transfers of
// another.
thread_local bool cache_only = false;

}  // namespace

CardReader::CacheOnly::CacheOnly() { cache_only = true; }
CardReader::CacheOnly::~CacheOnly() { cache_only = false; }
bool CardReader::CacheOnly::on() { return cache_only; }

CardReader::CardReader(Session& session, ServerLog& log) : session_(session), log_(log) {}

int CardReader::read(std::uint32_t lba, std::uint32_t count, std::uint8_t* dst) {
  if (broken_) return -EIO;
  if (cache_only) return -EAGAIN;
  State& st = session_.state();
  for (std::uint32_t done = 0; done < count;) {
    const std::uint32_t n = std::min<std::uint32_t>(count - done, kMaxTransferSectors);
    // The last sector is inclusive, hence the - 1: from sector 100 with n = 8 the request covers
    // 100 to 107.
    if (!read_checked(st, session_.sectors(), lba + done, lba + done + n - 1)) {
      return fail(Why::reading_sectors, {number(lba + done), number(lba + done + n - 1)});
    }
    std::memcpy(dst + std::size_t{done} * kSector, st.Sec_buf.data(), std::size_t{n} * kSector);
    done += n;
  }
  return 0;
}

int CardReader::write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* src,
                      const std::function<bool()>& stop) {
  if (broken_) return -EIO;
  if (cache_only) return -EAGAIN;
  State& st = session_.state();
  for (std::uint32_t done = 0; done < count;) {
    // A stop leaves the chunks sent so far on the drive, and -EINTR does not tell how many there
    // were.
    if (stop && stop()) return -EINTR;
    const std::uint32_t n = std::min<std::uint32_t>(count - done, kChunkSectors);
    std::memcpy(st.Sec_buf.data(), src + std::size_t{done} * kSector, std::size_t{n} * kSector);
    // Cleared for each request, so that an error found here afterwards does not date from an
    // earlier one.
    st.link.Link_error = 0;
    if (!write_checked(st, session_.sectors(), lba + done, lba + done + n - 1))
      return fail(Why::writing_sectors, {number(lba + done), number(lba + done + n - 1)});
    done += n;
  }
  return 0;
}

int CardReader::fail(Why what, std::vector<ReasonArg> parts) {
  Link& link = session_.link();
  if (link.lost()) {
    broken_ = true;
    log_.line(Reason(Why::folder_gone, {}, Reason(what, std::move(parts), link.failure())));
  } else if (session_.state().sec.Sec_error) {
    broken_ = true;
    log_.line(Reason(Why::folder_card_changed, {}, Reason(what, std::move(parts), Reason(Why::card_not_ready))));
  } else {
    log_.line(Reason(what, std::move(parts), session_.sectors().failure()));
    // What a garbled exchange left queued must not be taken for the next call's reply.
    link.status_query();
    if (session_.state().link.Rx_bytes != 0) link.Drain_queue();
  }
  return -EIO;
}

}  // namespace vem
