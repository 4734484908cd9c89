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

Ident::Ident(Env env, Link& link) : env_(env), link_(link) {}

void Ident::register_handlers(HandlerTable& table) {
  table.add(ctl::Button18Click, [this] { Button18Click(); });
  for (int d = 1; d <= 4; ++d)
    table.add("Button" + std::to_string(26 + d) + "Click", [this, d] { identify_hdd_button(d); });
}

bool Ident::identify(bool disk) {
  State& st = env_.st;
  FormModel& form = env_.form;
  if (st.link.Link_ok == 0) return false;
  form.set_text(ctl::Label1, "REQ_RD");
  env_.ui.repaint();
  st.link.Link_error = 0;
  form.set_text(ctl::Label1, link_.Send_packet(disk ? Pkt_ident_hdd : Pkt_ident_pcc) ? "Write OK" : "Write Error");
  if (st.link.Link_error == 0) {
    form.set_text(ctl::Label1, "Reading");
    env_.ui.repaint();
    link_.Collect_bytes(st.Ram_buf, kIdentBytes, kIdentBytes, kIdentPollLimit, false);
  }
  const bool ok = st.link.Link_error == 0;
  if (!ok) {
    form.set_text(ctl::Label1, "Error");
  } else {
    form.set_text(ctl::Label1, "OK   ");
    const std::uint8_t* id = st.Ram_buf.data();
    (disk ? st.drive.Hdd_heads : st.drive.Pcc_heads) = ld16(id + identify::heads);
    (disk ? st.drive.Hdd_spt : st.drive.Pcc_spt) = ld16(id + identify::sectors_per_track);
    st.sec.Drive_secs = ld32(id + identify::lba_sectors);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(st.sec.Drive_secs));  // bytes 123..120
    form.set_text(ctl::Edit5, std::string(hex) + " Sec");
    form.set_text(ctl::Edit6, std::to_string(st.sec.Drive_secs >> 1) + " kB");
    form.set_text(ctl::Label9, id_text(id + identify::model, identify::model_len));
    form.set_text(ctl::Label10, id_text(id + identify::serial, identify::serial_len));
  }
  env_.ui.repaint();
  st.link.Link_error = 0;
  return ok;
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
