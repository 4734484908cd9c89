#pragma once
// Sector ranges of up to 1024 sectors between a drive and Sec_buf, moved in chunks of 96
// through the recorder's transfer buffer; batched writes for file copies; the drive-changed
// message.

#include <cstdint>
#include <functional>

#include "model/env.h"
#include "model/state.h"
#include "records/packets.h"

namespace vem {

class BufferTransfers;
class Link;

class SectorTransfers {
 public:
  SectorTransfers(Env env, Link& link, BufferTransfers& buffers);

  void Read_n_sec();                 // First_sec..Last_sec of Act_drive into Sec_buf
  void Write_n_sec();                // Sec_buf onto First_sec..Last_sec
  void Write_n_sec_B(bool final);    // the same, gathering follow-on ranges into batches
  void Error_1();                    // "the drive changed, read it again"

  // Told after each chunk Read_n_sec has brought into Sec_buf, with the sectors in so far, so that
  // a long read can show its progress while it runs. Empty: nobody listens.
  std::function<void(std::uint32_t sectors_in)> on_chunk_read;

  // One sector request: sends it, shows its address bytes, waits for the polled reply and sorts
  // it out (NOT_RDY sets Sec_error; any other wrong reply sets Link_error). True on Rep_sec_ok.
  bool request(char op, std::uint32_t count, std::uint32_t lba, const char* arrival_text, bool set_sec_error);

 private:
  void show_request(const Packet& packet);
  void scale_progress(std::uint32_t sectors);
  void flush_batch();

  Env env_;
  Link& link_;
  BufferTransfers& buffers_;
};

// The number of requests, one per chunk, that move a range of this many sectors.
constexpr std::uint32_t requests_for(std::uint64_t sectors) {
  return static_cast<std::uint32_t>((sectors + kChunkSectors - 1) / kChunkSectors);
}

// The chunk sequence of a range: 96-sector chunks and a last chunk of the rest.
struct ChunkPlan {
  std::uint32_t total;
  std::uint32_t last_chunk;
  explicit ChunkPlan(std::uint32_t sectors)
      : total(sectors), last_chunk(sectors <= 96 ? sectors : (sectors % 96 ? sectors % 96 : 96)) {}
  // After a chunk that ended at `done`: the next chunk's size and its new `done`.
  void advance(std::uint32_t& chunk, std::uint32_t& done) const {
    if (done + chunk < total) {
      done += chunk;
    } else {
      chunk = last_chunk;
      done = total;
    }
  }
};

}  // namespace vem
