#pragma once
// A file written through the folder straight into free clusters of the card, as "<" writes a
// file's data before its FAT and its entry: each cluster is taken in Fat_buf (so that nothing
// else takes it) when the first byte lands in it, and goes to the card once it is full; the last
// one, not yet full, waits on the PC. Nothing names the clusters on the card until the folder
// commits the file (its FAT, then its entry): until then the card holds what it held, plus at
// most lost clusters after a stop. A part written again goes to the same clusters.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <vector>

#include "app/session.h"
#include "folder/card_reader.h"

namespace vem {

// Asked before each request of a write: true when the caller gave up (its call is interrupted).
using StopAsked = std::function<bool()>;

class CardStream {
 public:
  CardStream(Session& session, CardReader& reader);
  CardStream(const CardStream&) = delete;
  CardStream& operator=(const CardStream&) = delete;

  // Each returns the count or 0, or a negated errno: EFBIG past what a FAT file holds, ENOSPC
  // when the free clusters do not hold the write, EINTR when `stop` said so between two
  // requests, EIO when the link failed.
  long write(const char* data, std::size_t size, std::uint64_t offset, const StopAsked& stop);
  long read(char* out, std::size_t size, std::uint64_t offset);
  int resize(std::uint64_t size);
  // Puts the last cluster out: every byte of the file is then in its chain on the card.
  int settle();

  std::uint64_t size() const { return size_; }
  std::uint16_t first_cluster() const { return chain_.empty() ? 0 : chain_.front(); }
  // The time of the last change.
  std::time_t changed_at() const { return changed_at_; }
  // Marks the clusters taken in Fat_buf again, after the FAT was read again from the card.
  void mark();
  // The file is given up: its clusters are free again in Fat_buf.
  void drop();
  // The chain now belongs to an entry on the card: nothing of it is held or freed any more.
  void hand_over() { chain_.clear(); }

 private:
  std::uint32_t cluster_bytes() const;
  // Takes clusters until the chain holds `bytes`: false when the volume ran out first.
  bool grow_chain(std::uint64_t bytes);
  // Clusters k.. of the chain, whole, from `bytes`: runs of adjacent clusters in requests of up
  // to a chunk, `stop` asked before each.
  int send(std::size_t k, std::size_t clusters, const std::uint8_t* bytes, const StopAsked& stop);
  // The part of a write that lies in clusters already sent: each cluster read, patched and sent.
  int rewrite(const char* data, std::size_t size, std::uint64_t offset, const StopAsked& stop);

  Session& session_;
  CardReader& reader_;
  std::vector<std::uint16_t> chain_;
  std::uint64_t size_ = 0;
  std::uint64_t sent_ = 0;          // bytes of whole clusters on the card (a multiple of the cluster)
  std::vector<std::uint8_t> tail_;  // the bytes from sent_ to size_, on the PC
  std::time_t changed_at_ = std::time(nullptr);
};

}  // namespace vem
