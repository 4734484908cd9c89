#pragma once
// The recorder link: the only user of the Driver port. Packets, blocks, collections and replies,
// each recording its driver statuses and counts in the link state.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "model/env.h"
#include "link/driver.h"
#include "model/reason.h"
#include "records/packets.h"

namespace vem {

// A collection that hears nothing for this many status queries in a row, or for this long,
// gives up as a failed read does and notes "TIMEOUT". (Short passes cost more time per
// query on the real backends than kQueryNanos, so the clock bounds them too.)
constexpr std::uint64_t kSilenceQueries = 246888999;
constexpr auto kSilenceTime = std::chrono::seconds(30);
// Poll limit of the polled reply to a sector request.
constexpr std::uint64_t kReplyPollLimit = 246888999;

enum class Reply { none, match, mismatch };

// What the link and its transfers show while they run, told to whoever shows it: the window's
// adapter writes it into its labels (app/link_buttons.cpp); by default nobody hears it, so the
// command line and the folder need not care. Texts are the recorder program's own, in
// Windows-1250, given as they are to be shown.
class LinkProgress {
 public:
  virtual ~LinkProgress() = default;
  virtual void step(std::string_view /*text*/) {}   // the step under way: "REQ_RD", "RD_SEC_START"
  virtual void note(std::string_view /*text*/) {}   // how far it is, or what stopped it: "96/1024", "NOT_RDY"
  virtual void tally(std::string_view /*text*/) {}  // what moved: "512 B obebrano"
  virtual void show() {}                            // let the window paint what it was told
  virtual void pump() {}                            // let the window run its messages (ABORT, Timer1)
  // A wait that Timer1's tick ends begins; the timer ticks every `ms` from now on.
  virtual void timed_wait(int /*ms*/) {}
  static LinkProgress& none();
};

// What the start-up found of a recorder that an earlier program may have left in the middle of
// an exchange (killed, crashed, the cable pulled): ready, brought back to taking packets, or
// answering nothing.
enum class Revival { ready, brought_back, silent };
enum class ReplyMode { blocking, polled };

class Link {
 public:
  Link(Core core, Driver& driver);
  // Who is told what the link shows (nobody until then).
  void set_progress(LinkProgress& progress) { progress_ = &progress; }
  LinkProgress& progress() const { return *progress_; }

  // The device, once at start-up; returns the driver's status (the shell sets Link_ok from it).
  std::uint32_t open();
  // Leaves: Rx_bytes.
  void status_query();
  void close();
  // Closes and opens the device again (a recorder plugged back in); on success Link_ok = 1,
  // whatever it had queued is drained and a recorder left mid-exchange brought back (revive()).
  // True when it opened.
  bool reconnect();
  // True once a driver call found the device gone; reconnect() clears it.
  bool lost() const { return lost_; }
  // Brings a recorder that an earlier program left mid-exchange back to taking packets, in a way
  // that can never write a sector (link/revival.cpp); on a device that lives only as long as
  // this program (the emulator in process) there is nothing to do. Leaves: Rx_bytes.
  Revival revive();
  Revival revival() const { return revival_; }
  // Once the flag is non-zero (an interrupt from the terminal), every exchange that would start
  // fails instead, with the reason "interrupted"; the one under way ends first. Null: none.
  void stop_on(const std::atomic<int>* flag) { stop_flag_ = flag; }

  // Why the last link step failed: the driver's own reason, no answer, a wrong reply. Set by every
  // failure; read it right after one.
  const Reason& failure() const { return failure_; }
  void set_failure(Reason why) { failure_ = std::move(why); }

  // One driver write of the 8 bytes; false (and Link_error = 1) on a non-zero status.
  // Leaves: Link_error = 1 on failure (never cleared here).
  bool Send_packet(const Packet& packet);
  // One driver write of the block; with resend, a short write's rest goes once more from
  // Usb_buf. first_put gets the count of the first write.
  // Leaves: Usb_buf (the rest sent again); Link_error = 1
  // on failure.
  bool Send_block(const std::uint8_t* src, std::uint32_t count, bool resend, std::uint32_t& first_put);
  // Gathers exactly count bytes into dst (from its start) unless a read fails, the recorder stays
  // silent past kSilenceQueries, or (pumped) Wait_on drops to 0. Returns the bytes gathered.
  // Reads: Link_error (set: gathers nothing), Wait_on (pumped). Leaves: dst, Usb_buf (the last
  // read), Rx_bytes; Link_error = 1 after a failed read or
  // silence, with "TIMEOUT" noted.
  std::uint32_t Collect_bytes(std::span<std::uint8_t> dst, std::uint32_t count, std::uint32_t threshold,
                              std::uint32_t poll_limit, bool pumped);
  // Reads one 8-byte reply into Reply_buf. In polled mode, on_arrival runs once the reply is
  // queued, before it is read (the callers show their request text there).
  // Leaves: Reply_buf (polled: a NUL at byte 8), and in polled mode Rx_bytes. Blocking: Link_error = 1 unless the reply matched (never cleared). Polled:
  // Link_error = 0 once 8 bytes were read, matching or not, else 1 ("TIMEOUT" noted when
  // nothing came).
  Reply Check_reply(const Packet& expected, ReplyMode mode, const std::function<void()>& on_arrival = {});
  // Reads and discards the Rx_bytes bytes of the status query just made, however many; false when
  // a read failed. Reads: Rx_bytes. Leaves: Usb_buf.
  bool Drain_queue();

  // What the presses left, back to its start (Session::reset); the front end's interrupt flag stays.
  void reset() {
    failure_ = {};
    lost_ = false;
    revival_ = Revival::ready;
  }

 private:
  // One driver read; got is what came, at most count.
  std::uint32_t driver_read(std::uint8_t* dst, std::uint32_t count, std::uint32_t& got);
  // One driver wait for `want` queued bytes; publishes the queue status. False when the status
  // query failed (recorded).
  bool await_queued(std::uint32_t want, std::uint64_t max_queries, std::uint64_t& made);
  // Queries a silent collection may still wait: what is left of both silence bounds.
  static std::uint64_t silence_left(std::uint64_t silent, std::chrono::steady_clock::time_point last_data);
  // Passes a driver call's status on; a failure leaves its reason, and a device that went away is
  // noted in the driver's words.
  std::uint32_t record(std::uint32_t status);
  void note_timeout(Why why);
  bool read_reply();  // 8 bytes into Reply_buf
  // Revival's steps (link/revival.cpp).
  bool settle();
  bool probe();
  bool send_filler(std::uint32_t count);

  Core core_;
  Driver& driver_;
  LinkProgress* progress_ = &LinkProgress::none();
  Reason failure_;
  bool lost_ = false;
  Revival revival_ = Revival::ready;
  const std::atomic<int>* stop_flag_ = nullptr;
};

}  // namespace vem
