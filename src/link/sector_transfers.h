#pragma once
// Sector ranges of up to 1024 sectors between a drive and Sec_buf, moved in chunks of 96
// through the recorder's transfer buffer; batched writes for file copies; the drive-changed
// message. What they show as they go is told to a SectorProgress.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "link/link.h"
#include "link/sector_result.h"
#include "model/env.h"
#include "model/reason.h"
#include "model/state.h"
#include "records/packets.h"

namespace vem {

// Sectors that take about as long to move as a new request costs (four latencies of 2 ms at the
// link's 1 MB/s): a gap of at most this many between two runs is cheaper read, or written, than
// a request of its own.
constexpr std::uint32_t kGapWorthReading = 15;

class BufferTransfers;

// Sectors a request can address: its LBA has 28 bits, and a higher one would alias to a low
// sector (bits 28..31 have no place in the packet).
constexpr std::uint64_t kLbaLimit = std::uint64_t{1} << 28;

// What a sector transfer shows while it runs, beside the link's steps and notes: the requests
// it sends (ProgressBar1 and the address labels in the window) and the message boxes of its own.
// The window's adapter shows it (app/link_buttons.cpp); by default nobody is told.
class SectorProgress : public LinkProgress {
 public:
  // A transfer of this many requests starts: each request() is one step of it.
  virtual void begin(std::uint32_t /*requests*/) {}
  // The same for a write, which may be one piece of a longer write whose caller counts the
  // requests itself (Write SEC): that count is kept.
  virtual void begin_write(std::uint32_t /*requests*/) {}
  // A request goes out (its LBA and drive in bytes 3..6).
  virtual void request(const Packet& /*packet*/) {}
  // A message box: a write outside the drive, the drive changed.
  virtual void message(const Reason& /*why*/) {}
  static SectorProgress& none();
};

class SectorTransfers {
 public:
  SectorTransfers(Core core, Link& link, BufferTransfers& buffers);
  // Who is told what the transfers show (nobody until then).
  void set_progress(SectorProgress& progress) { progress_ = &progress; }
  SectorProgress& progress() const { return *progress_; }

  // Reads: First_sec, Last_sec, Act_drive. Leaves: Sec_buf (sector First_sec + i at i * 512, up to
  // the chunk that failed), Ram_buf (the last chunk), Reply_buf; Sec_error = 1 on a not-ready reply
  // (never cleared); Link_error = 1 on any other failure (untouched for an empty range or one of
  // more than 1024 sectors, which move nothing). Returns how it ended and the sectors read.
  SectorResult Read_n_sec();         // First_sec..Last_sec of Act_drive into Sec_buf
  // Reads: First_sec, Last_sec, Act_drive, Drive_secs, Sec_buf, Fs_error (its message is shown
  // once). Leaves: Fs_error = 1 and nothing written when the range is empty or reaches past
  // Drive_secs; Ram_buf (the last chunk), Reply_buf; Sec_error and Link_error as Read_n_sec does.
  // Returns how it ended and the sectors the recorder confirmed written (the chunks from First_sec
  // on, up to the first that failed).
  SectorResult Write_n_sec();        // Sec_buf onto First_sec..Last_sec
  // Whole chunks of 96 go out as soon as the batch holds them and the rest stays held for what
  // follows it; a gap, a final call or a batch that would pass 1024 sectors writes it all.
  // Reads: First_sec, Last_sec, Sec_buf, Batch_open/first/last/count. Leaves: the batch (Batch_*
  // and Batch_buf; kept whole after a flush that found the drive not ready), Hold_buf, Sec_buf;
  // First_sec/Last_sec as given after a good flush, the batch's range after a failed one; Sec_error
  // (with Error_1's message) and Link_error as Write_n_sec does. Returns how the flushes of this
  // call ended (done when the range was only held).
  SectorResult Write_n_sec_B(bool final);  // the same, gathering follow-on ranges into batches
  // Writes what the batch holds, as Write_n_sec_B(1) flushes it (done when it holds nothing): the
  // end of a group of files whose data went out in a row.
  SectorResult Flush_batch();
  // Forgets what the batch holds: none of it is written.
  void Drop_batch();
  // Told after a held write: the `sectors` behind it hold nothing anyone reads (the rest of a
  // file's last cluster). A range that starts among or right behind them while the batch has a
  // chunk under way joins it, zeros between, when that gap is cheaper written than a request.
  void allow_fill(std::uint32_t sectors);
  // Reads and leaves nothing: shows the message.
  void Error_1();                    // "the drive changed, read it again"
  // Why the last transfer step failed (the link's words, or the reply that stopped it).
  const Reason& failure() const;

  // Told after each chunk Read_n_sec has brought into Sec_buf, with the sectors in so far, so that
  // a long read can show its progress while it runs; false ends the read there (End::stopped).
  // Empty: nobody listens.
  std::function<bool(std::uint32_t sectors_in)> on_chunk_read;

  // One sector request: sends it, shows its address bytes, waits for the polled reply and sorts
  // it out (NOT_RDY sets Sec_error; any other wrong reply sets Link_error). Done on Rep_sec_ok.
  // Reads: Act_drive. Leaves: Reply_buf (the request told to the progress first); Link_error = 0 on Rep_sec_ok and on the not-ready reply (which sets Sec_error when
  // set_sec_error), else 1.
  // A request reaching kLbaLimit is not sent: Link_error, "LBA28 !" noted.
  SectorResult request(char op, std::uint32_t count, std::uint32_t lba, const char* arrival_text, bool set_sec_error);

  // What the presses left, back to its start (Session::reset).
  void reset() { fill_ = fill_after_ = 0; }

 private:
  SectorResult flush_batch(std::uint32_t count);
  bool fill_joins(std::uint32_t gap) const;

  std::uint32_t fill_ = 0;        // sectors allow_fill gave
  std::uint32_t fill_after_ = 0;  // behind this last sector of the batch

  Core core_;
  Link& link_;
  BufferTransfers& buffers_;
  SectorProgress* progress_ = &SectorProgress::none();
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
