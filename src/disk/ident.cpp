#include "disk/ident.h"

#include <cstdio>
#include <string>

#include "base/bytes.h"
#include "model/form_model.h"
#include "model/handlers.h"
#include "model/state.h"
#include "model/ui.h"
#include "records/identify_record.h"
#include "link/link.h"
#include "link/sector_transfers.h"
#include "model/outcome.h"
#include "model/controls.h"

namespace vem {
namespace {

constexpr std::uint32_t kIdentBytes = identify::kBytes;
constexpr std::uint32_t kIdentPollLimit = 512;

// A text field as received, cut at its first zero byte; trailing blanks stay.
std::string id_text(const std::uint8_t* p, std::size_t len) {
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

Ident::Ident(Env env, Link& link) : env_(env), link_(link) {}

void Ident::register_handlers(HandlerTable& table) {
  table.add(ctl::Button18Click, [this] { Button18Click(); });
  for (int d = 1; d <= 4; ++d)
    table.add(ctl::kIdentHddClick[d - 1], [this, d] { identify_hdd_button(d); });
}

bool Ident::link_usable() {
  if (env_.st.link.Link_ok != 0 && !link_.lost()) return true;
  if (link_.reconnect()) {
    env_.form.set_text(ctl::Label1, "USB OK, :-) ");
    return true;
  }
  env_.form.set_text(ctl::Label1, "USB Error !");
  return false;
}

bool Ident::failed(Reason why) {
  report_.failure = why;
  env_.outcome.fail(std::move(why));
  return false;
}

bool Ident::identify(bool disk) {
  State& st = env_.st;
  FormModel& form = env_.form;
  report_ = {};
  report_.disk = disk;
  env_.outcome.asked = kIdentBytes;
  if (!link_usable()) return failed(Reason(Why::recorder_not_connected, {}, Reason(link_.failure())));
  form.set_text(ctl::Label1, "REQ_RD");
  env_.ui.repaint();
  st.link.Link_error = 0;
  form.set_text(ctl::Label1, link_.Send_packet(disk ? Pkt_ident_hdd : Pkt_ident_pcc) ? "Write OK" : "Write Error");
  if (st.link.Link_error == 0) {
    form.set_text(ctl::Label1, "Reading");
    env_.ui.repaint();
    env_.outcome.done = link_.Collect_bytes(st.Ram_buf, kIdentBytes, kIdentBytes, kIdentPollLimit, false);
  }
  report_.ok = st.link.Link_error == 0;
  if (!report_.ok) {
    form.set_text(ctl::Label1, "Error");
    failed(link_.failure().empty() ? Reason(Why::ident_link_failed) : Reason(link_.failure()));
  } else {
    form.set_text(ctl::Label1, "OK   ");
    const std::uint8_t* id = st.Ram_buf.data();
    (disk ? st.drive.Hdd_heads : st.drive.Pcc_heads) = ld16(id + identify::heads);
    (disk ? st.drive.Hdd_spt : st.drive.Pcc_spt) = ld16(id + identify::sectors_per_track);
    report_.reported_secs = ld32(id + identify::lba_sectors);
    report_.held = report_.reported_secs > kLbaLimit;
    st.sec.Drive_secs = report_.held ? static_cast<std::uint32_t>(kLbaLimit) : report_.reported_secs;
    if (report_.held)
      env_.ui.message(Reason(Why::drive_held, {number(report_.reported_secs), number(kLbaLimit)}).text());
    report_.sectors = st.sec.Drive_secs;
    report_.model = id_text(id + identify::model, identify::model_len);
    report_.serial = id_text(id + identify::serial, identify::serial_len);
    form.set_text(ctl::Edit5, sectors_text(report_.sectors));
    form.set_text(ctl::Edit6, capacity_text(report_.sectors));
    form.set_text(ctl::Label9, report_.model);
    form.set_text(ctl::Label10, report_.serial);
  }
  env_.ui.repaint();
  st.link.Link_error = 0;
  return report_.ok;
}

bool Ident::IdentPCC() {
  if (!identify(false)) return false;
  env_.st.sec.Drive_nr = 0;
  return true;
}

bool Ident::IdentHDD() { return identify(true); }

void Ident::Button18Click() {
  IdentPCC();
  if (env_.st.link.Link_error == 0 && after_ident_) after_ident_();
}

void Ident::identify_hdd_button(int drive) {
  env_.st.sec.Drive_nr = static_cast<std::uint16_t>(drive);
  IdentHDD();
  if (env_.st.link.Link_error == 0 && after_ident_) after_ident_();
}

}  // namespace vem
