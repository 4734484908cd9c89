/*
 * Holds a file that is being written as a chain of clusters, split at sent_: the bytes below it
 * are on the card, the bytes from there to size_ are in tail_, and size_ is their sum. write()
 * takes the clusters, patches what lies below the split, then sends each cluster that became whole
 * and keeps the remainder. read() joins the two sides, and resize() can move the split back. The
 * chain is recorded in chain_ and in Fat_buf only; writing the FAT and the entry is left to the
 * caller.
 */
#include "folder/card_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "fat/allocation.h"
#include "fat/volume.h"
#include "folder/pending_file.h"

namespace vem {

CardStream::CardStream(Session& session, CardReader& reader) : session_(session), reader_(reader) {}

std::uint32_t CardStream::cluster_bytes() const { return std::uint32_t{reader_.state().vol.Sec_per_clus} * kSector; }

// Rounds up to whole clusters: with 4096-byte clusters, 4096 bytes need one and 4097 need two. On
// false the clusters taken so far stay in chain_, where a later write uses them or resize() and
// drop() free them.
bool CardStream::grow_chain(std::uint64_t bytes) {
  State& st = session_.state();
  const std::uint64_t cb = cluster_bytes();
  const std::uint64_t need = (bytes + cb - 1) / cb;
  while (chain_.size() < need) {
    // First fit upwards from the last cluster taken, as "<" takes them; then from the start.
    std::uint16_t c = session_.allocation().Szukaj_wolny_klauster(chain_.empty() ? 2u : chain_.back() + 1u);
    // Results of 0 and 1 count as nothing found, since data clusters start at 2. The first search
    // of a new chain began at 2 already, so only a later one is repeated from there.
    if (c <= 1 && !chain_.empty()) c = session_.allocation().Szukaj_wolny_klauster(2);
    if (c <= 1) return false;
    // The new cluster is marked as an end before the old end points to it. The mark also makes it
    // taken, so the next search cannot return it again.
    set_fat_entry(st, c, 0xFFFF);
    if (!chain_.empty()) set_fat_entry(st, chain_.back(), c);
    chain_.push_back(c);
  }
  return true;
}

// `bytes` starts with the data of cluster k, hence the from - k below. A chain of 5, 6, 7, 12 goes
// out as two writes, one for clusters 5 to 7 and one for 12.
int CardStream::send(std::size_t k, std::size_t clusters, const std::uint8_t* bytes, const StopAsked& stop) {
  const State& st = reader_.state();
  const std::uint32_t spc = st.vol.Sec_per_clus;
  for (std::size_t from = k; from < k + clusters;) {
    std::size_t to = from + 1;
    while (to < k + clusters && chain_[to] == chain_[to - 1] + 1) ++to;
    const std::uint32_t sectors = static_cast<std::uint32_t>(to - from) * spc;
    if (const int r = reader_.write(cluster_lba(st, chain_[from]), sectors, bytes + (from - k) * spc * kSector, stop);
        r != 0)
      return r;
    from = to;
  }
  return 0;
}

// The whole range must lie below sent_. With 4096-byte clusters, 100 bytes at offset 5000 fall in
// k = 1, which starts at 4096: that cluster is read, patched from byte 904 on and sent back.
int CardStream::rewrite(const char* data, std::size_t size, std::uint64_t offset, const StopAsked& stop) {
  const std::uint64_t cb = cluster_bytes();
  std::vector<std::uint8_t> cluster(cb);
  for (std::uint64_t at = offset; at < offset + size;) {
    const std::size_t k = static_cast<std::size_t>(at / cb);
    const std::uint64_t start = k * cb;
    const std::uint64_t end = std::min(offset + size, start + cb);
    // A cluster written over in part keeps the rest of what it holds.
    if (at > start || end < start + cb)
      if (const int r = reader_.read(cluster_lba(reader_.state(), chain_[k]), reader_.state().vol.Sec_per_clus,
                                     cluster.data());
          r != 0)
        return r;
    std::memcpy(cluster.data() + (at - start), data + (at - offset), end - at);
    if (const int r = send(k, 1, cluster.data(), stop); r != 0) return r;
    at = end;
  }
  return 0;
}

long CardStream::write(const char* data, std::size_t size, std::uint64_t offset, const StopAsked& stop) {
  if (size == 0) return 0;
  if (offset + size > kFatFileMax) return -EFBIG;
  const std::uint64_t cb = cluster_bytes();
  // The clusters for the whole write, a gap before it included, are taken before a byte is sent,
  // so a full volume is reported with the file's size and content unchanged.
  if (offset + size > size_ && !grow_chain(offset + size)) return -ENOSPC;
  // size shrinks below when a part is rewritten, but the caller is told the full count.
  const std::size_t placed = size;
  // A gap behind the end is zeros, a piece at a time, so that the bytes held at once stay few.
  if (offset > size_ + cb) {
    static const std::vector<char> zeros(64 << 10);
    // Each inner write starts at size_ and so has no gap of its own: the recursion goes one level
    // deep. The last stretch, a cluster at most, is left to the zeros in span.
    while (size_ + cb < offset) {
      const long n = write(zeros.data(), static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), offset - size_)),
                           size_, stop);
      if (n < 0) return n;
    }
  }
  changed_at_ = std::time(nullptr);
  // A write across the split is done in two parts: with sent_ = 8192, 500 bytes at 8000 give 192
  // bytes to rewrite() and 308 to the code below.
  if (offset < sent_) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, sent_ - offset));
    if (const int r = rewrite(data, n, offset, stop); r != 0) return r;
    data += n;
    offset += n;
    size -= n;
  }
  if (size != 0) {
    // From the first cluster not sent: what waits on the PC, the new bytes, zeros between.
    const std::uint64_t new_size = std::max(size_, offset + size);
    // With 4096-byte clusters, sent_ = 4096 and 100 bytes waiting, 5000 bytes at offset 4300 make
    // a span of 5204: the old 100, 104 zeros, the new 5000. One cluster is sent and 1108 bytes
    // wait. sent_, tail_ and size_ change only after the send went well.
    std::vector<std::uint8_t> span(static_cast<std::size_t>(new_size - sent_), 0);
    std::copy(tail_.begin(), tail_.end(), span.begin());
    std::memcpy(span.data() + (offset - sent_), data, size);
    const std::size_t whole = static_cast<std::size_t>(span.size() / cb);
    if (whole != 0)
      if (const int r = send(static_cast<std::size_t>(sent_ / cb), whole, span.data(), stop); r != 0) return r;
    sent_ += whole * cb;
    tail_.assign(span.begin() + static_cast<std::ptrdiff_t>(whole * cb), span.end());
    size_ = new_size;
  }
  return static_cast<long>(placed);
}

long CardStream::read(char* out, std::size_t size, std::uint64_t offset) {
  if (offset >= size_) return 0;
  size = static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset));
  const std::uint64_t cb = cluster_bytes();
  std::vector<std::uint8_t> cluster(cb);
  for (std::uint64_t at = offset; at < offset + size;) {
    // From sent_ on, all that is left to read is in tail_, so one copy ends the loop.
    if (at >= sent_) {
      std::memcpy(out + (at - offset), tail_.data() + (at - sent_), offset + size - at);
      break;
    }
    const std::size_t k = static_cast<std::size_t>(at / cb);
    if (const int r = reader_.read(cluster_lba(reader_.state(), chain_[k]), reader_.state().vol.Sec_per_clus,
                                   cluster.data());
        r != 0)
      return r;
    const std::uint64_t end = std::min(offset + size, (k + 1) * cb);
    std::memcpy(out + (at - offset), cluster.data() + (at - k * cb), end - at);
    at = end;
  }
  return static_cast<long>(size);
}

int CardStream::resize(std::uint64_t size) {
  if (size > kFatFileMax) return -EFBIG;
  changed_at_ = std::time(nullptr);
  if (size > size_) {
    static const std::vector<char> zeros(64 << 10);
    // Growth goes through write(), so after a failure the file keeps the zeros already added. No
    // stop is asked for here.
    while (size_ < size) {
      const long n = write(zeros.data(), static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), size - size_)),
                           size_, {});
      if (n < 0) return static_cast<int>(n);
    }
    return 0;
  }
  State& st = session_.state();
  const std::uint64_t cb = cluster_bytes();
  const std::size_t keep = static_cast<std::size_t>((size + cb - 1) / cb);
  for (std::size_t k = keep; k < chain_.size(); ++k) set_fat_entry(st, chain_[k], 0);
  chain_.resize(keep);
  // The kept part needs a new end mark, as its last cluster still points to one just freed.
  if (keep != 0) set_fat_entry(st, chain_.back(), 0xFFFF);
  if (size < sent_) {
    // The cluster the new end lies in comes back to the PC.
    sent_ = size / cb * cb;
    tail_.assign(static_cast<std::size_t>(size - sent_), 0);
    if (!tail_.empty()) {
      std::vector<std::uint8_t> cluster(cb);
      if (const int r = reader_.read(cluster_lba(st, chain_.back()), st.vol.Sec_per_clus, cluster.data()); r != 0)
        return r;
      std::copy_n(cluster.begin(), tail_.size(), tail_.begin());
    }
  } else {
    tail_.resize(static_cast<std::size_t>(size - sent_));
  }
  size_ = size;
  return 0;
}

// The rest of the last cluster is filled with zeros. sent_ and tail_ stay as they are, so writing
// may go on afterwards; the same cluster is then sent again.
int CardStream::settle() {
  if (tail_.empty()) return 0;
  std::vector<std::uint8_t> cluster(cluster_bytes(), 0);
  std::copy(tail_.begin(), tail_.end(), cluster.begin());
  return send(static_cast<std::size_t>(sent_ / cluster_bytes()), 1, cluster.data(), {});
}

// Rebuilds the links from chain_ alone, because the FAT read from the card knows nothing of
// clusters that were taken only in memory.
void CardStream::mark() {
  State& st = session_.state();
  for (std::size_t k = 0; k < chain_.size(); ++k)
    set_fat_entry(st, chain_[k], k + 1 < chain_.size() ? chain_[k + 1] : 0xFFFF);
}

// After hand_over() the chain is empty, so this frees nothing that an entry on the card now owns.
void CardStream::drop() {
  State& st = session_.state();
  for (const std::uint16_t c : chain_) set_fat_entry(st, c, 0);
  chain_.clear();
  tail_.clear();
  size_ = sent_ = 0;
}

}  // namespace vem
