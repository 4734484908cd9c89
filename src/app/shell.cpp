#include "app/shell.h"

#include <string>

#include "base/cp1250.h"
#include "model/form_model.h"
#include "model/handlers.h"
#include "model/state.h"
#include "model/ui.h"
#include "link/link.h"
#include "records/wav_header.h"
#include "model/controls.h"

namespace vem {

Shell::Shell(Env env, Link& link) : env_(env), link_(link) {}

void Shell::register_handlers(HandlerTable& table) {
  table.add(ctl::Button3Click, [this] { Button3Click(); });
  table.add(ctl::Button4Click, [this] { Button4Click(); });
  table.add(ctl::Button20Click, [this] { Button20Click(); });
  table.add(ctl::Timer1Timer, [this] { Timer1Timer(); });
}

void Shell::start_up(const std::function<void()>& make_boot_sector) {
  State& st = env_.st;
  FormModel& form = env_.form;
  if (make_boot_sector) make_boot_sector();
  st.sec = {};
  st.link.Link_ok = 0;
  st.link.Abort_req = 0;
  st.vol.Vol_mounted = 0;
  st.vol.Part_start = 0;
  st.dir.In_subdir = 0;
  st.dir.Dir_count = 0;
  st.nav.Dir_click = 0;
  st.nav.Rec_sel_count = 0;
  st.names.Lfn_count = 0;
  st.pc.Pc_sel_count = 0;
  st.vol.Clus_count.fill(2);
  st.names.Lfn_len = 12;
  st.dir.Clus_list.fill(0xFFFF);
  st.nav.Cur_path.set(" R O O T ");
  wav::fill_template(st.Wav_header);
  st.media.Chunk_hdr = {'d', 'a', 't', 'a', 0, 0, 0, 0};
  const char letters[] = "AUXYZ";
  for (int i = 0; i < 5; ++i) st.Ram_buf[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(letters[i]);
  form.set_text(ctl::Edit3, "700");
  form.set_text(ctl::Edit4, "7FF");
  form.set_text(ctl::Label4, "0");
  form.set_text(ctl::Label6, "00");
  form.set_text(ctl::Label7, "07");
  form.set_text(ctl::Label8, "00");
  st.sec.First_sec = st.sec.Last_sec = 0;
  form.set_position(ctl::ProgressBar1, 0);
  form.set_max(ctl::ProgressBar1, 100);
  form.set_step(ctl::ProgressBar1, 1);
  form.set_text(ctl::Label3, "X");
  form.set_text(ctl::Label11, "...");

  if (link_.open() != status::ok) {
    form.set_text(ctl::Label1, "USB Error !");
    form.set_text(ctl::Label5, link_.failure().text());  // why: in use by another program, no such device, ...
    st.link.Link_ok = 0;
    return;
  }
  form.set_text(ctl::Label1, "USB OK, :-) ");
  st.link.Link_ok = 1;
  link_.status_query();
  form.set_text(ctl::Label4, std::to_string(st.link.Rx_bytes));
  if (st.link.Rx_bytes != 0) link_.Drain_queue();
  link_.revive();  // an earlier program may have left the recorder mid-exchange
}

void Shell::Button3Click() {
  State& st = env_.st;
  st.pc.In_file.close();
  st.pc.Out_file.close();
  link_.close();
  env_.form.set_text(ctl::Label1, "END/Koniec");
  env_.ui.quit(0);
}

std::uint32_t Shell::queued_bytes() {
  link_.status_query();
  env_.form.set_text(ctl::Label4, std::to_string(env_.st.link.Rx_bytes));
  return env_.st.link.Rx_bytes;
}

void Shell::drain_queued() { link_.Drain_queue(); }

void Shell::Button4Click() {
  if (queued_bytes() == 0) return;
  if (env_.ui.ask_yes_no(w1250("Opróżnic bufor odczytu ?"), "Zerowanie bufora odczytu")) drain_queued();
}

void Shell::Button20Click() { env_.st.link.Abort_req = 1; }

void Shell::Timer1Timer() { env_.st.link.Wait_on = 0; }

}  // namespace vem
