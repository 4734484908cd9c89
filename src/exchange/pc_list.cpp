#include "exchange/pc_list.h"

#include <cerrno>

#include "base/cp1250.h"
#include "base/pc_file.h"
#include "model/form_model.h"
#include "model/handlers.h"
#include "model/outcome.h"
#include "model/state.h"
#include "model/ui.h"
#include "model/controls.h"

namespace vem {

PcList::PcList(Env env) : env_(env) {}

void PcList::register_handlers(HandlerTable& table) {
  table.add(ctl::Button23Click, [this] { Button23Click(); });
  table.add(ctl::ListBox2Click, [this] { ListBox2Click(); });
}

void PcList::add(const std::string& real_name) {
  const std::string shown = from_utf8(real_name);
  env_.form.add_item(ctl::ListBox2, shown, real_name);
  env_.form.set_text(ctl::Label13, shown);
}

std::string PcList::path_of(int index) const { return env_.st.pc.Pc_dir + env_.form.item_data(ctl::ListBox2, index); }

void PcList::Button23Click() {
  env_.form.set_text(ctl::OpenDialog1, "Otwieranie zbiow *.*");
  choose(env_.ui.open_files({env_.form.text(ctl::OpenDialog1), true}));
}

void PcList::choose(const std::vector<std::string>& paths) {
  State& st = env_.st;
  env_.outcome.asked = paths.size();
  if (paths.empty()) {
    env_.outcome.fail("no file chosen");
    return;
  }
  env_.form.clear_items(ctl::ListBox2);
  st.pc.Pc_dir = folder_of(paths.front());
  env_.form.set_text(ctl::Label20, from_utf8(st.pc.Pc_dir));
  for (const std::string& path : paths) {
    // The dialog returns the files of one folder; a path elsewhere would name a file the list
    // could not find again.
    if (folder_of(path) != st.pc.Pc_dir) {
      env_.outcome.fail(path + " is not in " + st.pc.Pc_dir);
      continue;
    }
    // A name typed into the dialog for a file that is not there chose the folder only: listed,
    // it would stand for a file that does not exist.
    if (pc_path_kind(path) != PcPathKind::none) add(name_of(path));
    ++env_.outcome.done;
  }
}

void PcList::ListBox2Click() {
  State& st = env_.st;
  FormModel& form = env_.form;
  st.pc.Pc_sel_count = 0;
  st.pc.Pc_sel_bytes = 0;
  const int n = form.item_count(ctl::ListBox2);
  for (int i = 0; i < n; ++i) {
    if (!form.selected(ctl::ListBox2, i)) continue;
    ++st.pc.Pc_sel_count;
    st.pc.Item_name = form.item(ctl::ListBox2, i);
    form.set_text(ctl::Label13, st.pc.Item_name);
    if (const auto size = pc_file_size(path_of(i))) {
      st.pc.Pc_sel_bytes += static_cast<std::uint32_t>(*size);  // a sum beyond 32 bits wraps
    } else {
      env_.outcome.fail("cannot open " + path_of(i) + ": " + errno_text(errno));
      form.set_text(ctl::Label1, st.pc.Item_name + " - nie mozna otworzyc");  // gone since it was listed
    }
  }
  form.set_text(ctl::Label15, std::to_string(st.pc.Pc_sel_count) + "/ " + std::to_string(st.pc.Pc_sel_bytes / 1024) +
                               " kB ");
}

}  // namespace vem
