/*
 * Asks one drive for its identification over the link and turns the answer into state the
 * partition code uses. IdentPCC and IdentHDD share identify(), which makes sure of the link, sends
 * the request, collects the reply in Ram_buf and decodes it only if Link_error stayed 0. The
 * outcome goes to report_, to the shared Outcome and, as texts, to the progress.
 */
#include "disk/ident.h"

#include <cstdio>
#include <string>

#include "base/bytes.h"
#include "link/link.h"
#include "link/sector_transfers.h"
#include "model/outcome.h"
#include "model/state.h"
#include "records/identify_record.h"

namespace vem {
namespace {

constexpr std::uint32_t kIdentBytes = identify::kBytes;
constexpr std::uint32_t kIdentPollLimit = 512;

// A text field as received, cut at its first zero byte; trailing blanks stay.
std::string id_text(const std::uint8_t* p, std::size_t len) {
  // The length bounds the scan, so a field without a zero byte is taken whole.
  std::size_t n = 0;
  while (n < len && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

std::string sectors_text(std::uint32_t sectors) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(sectors));  // bytes 123..120
  return std::string(hex) + " Sec";
}

std::string capacity_text(std::uint32_t sectors) { return std::to_string(sectors >> 1) + " kB"; }

Ident::Ident(Core core, Link& link) : core_(core), link_(link) {}

bool Ident::link_usable() {
  if (core_.st.link.Link_ok != 0 && !link_.lost()) return true;
  if (link_.reconnect()) {
    progress_->step("USB OK, :-) ");
    return true;
  }
  progress_->step("USB Error !");
  return false;
}

bool Ident::failed(Reason why) {
  // The report takes its copy first, because the next line moves the reason away.
  report_.failure = why;
  core_.outcome.fail(std::move(why));
  return false;
}

bool Ident::identify(bool disk) {
  State& st = core_.st;
  report_ = {};
  // Set before anything can fail: NewPartition::make compares it with its own drive and refuses
  // when the report is the other drive's.
  report_.disk = disk;
  core_.outcome.asked = kIdentBytes;
  if (!link_usable()) return failed(Reason(Why::recorder_not_connected, {}, Reason(link_.failure())));
  progress_->step("REQ_RD");
  progress_->show();
  // Success is judged by this latch alone, so an error left from earlier must be cleared before
  // the request goes out.
  st.link.Link_error = 0;
  progress_->step(link_.Send_packet(disk ? Pkt_ident_hdd : Pkt_ident_pcc) ? "Write OK" : "Write Error");
  if (st.link.Link_error == 0) {
    progress_->step("Reading");
    progress_->show();
    core_.outcome.done = link_.Collect_bytes(st.Ram_buf, kIdentBytes, kIdentBytes, kIdentPollLimit, false);
  }
  report_.ok = st.link.Link_error == 0;
  if (!report_.ok) {
    progress_->step("Error");
    failed(link_.failure().empty() ? Reason(Why::ident_link_failed) : Reason(link_.failure()));
  } else {
    progress_->step("OK   ");
    const std::uint8_t* id = st.Ram_buf.data();
    (disk ? st.drive.Hdd_heads : st.drive.Pcc_heads) = ld16(id + identify::heads);
    (disk ? st.drive.Hdd_spt : st.drive.Pcc_spt) = ld16(id + identify::sectors_per_track);
    report_.reported_secs = ld32(id + identify::lba_sectors);
    report_.held = report_.reported_secs > kLbaLimit;
    // One field serves both drives, so it describes the one identified last, while heads and
    // sectors per track are kept apart for card and disk. A count of exactly kLbaLimit is used as
    // it is.
    st.sec.Drive_secs = report_.held ? static_cast<std::uint32_t>(kLbaLimit) : report_.reported_secs;
    if (report_.held)
      progress_->message(Reason(Why::drive_held, {number(report_.reported_secs), number(kLbaLimit)}));
    report_.sectors = st.sec.Drive_secs;
    report_.model = id_text(id + identify::model, identify::model_len);
    report_.serial = id_text(id + identify::serial, identify::serial_len);
    progress_->shown(DiskText::drive_sectors, sectors_text(report_.sectors));
    progress_->shown(DiskText::capacity, capacity_text(report_.sectors));
    progress_->shown(DiskText::model, report_.model);
    progress_->shown(DiskText::serial, report_.serial);
  }
  progress_->show();
  // Cleared only now that report_.ok holds the result, so a failed identification leaves no error
  // behind for the next transfer.
  st.link.Link_error = 0;
  return report_.ok;
}

bool Ident::IdentPCC() {
  if (!identify(false)) return false;
  // Reached only on success: a card that did not answer leaves the previous partition choice in
  // place.
  core_.st.sec.Drive_nr = 0;
  return true;
}

bool Ident::IdentHDD() { return identify(true); }

}  // namespace vem
