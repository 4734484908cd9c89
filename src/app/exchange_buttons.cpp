/*
 * Gathers the selected rows of a list into a vector of strings, then hands them to the tree copy
 * in one call, so that the copy does not depend on the selection staying as it was.
 */
#include "app/exchange_buttons.h"

#include <string>
#include <vector>

#include "exchange/pc_list.h"
#include "exchange/tree_copy.h"
#include "fat/allocation.h"
#include "model/controls.h"
#include "model/form_model.h"
#include "model/handlers.h"
#include "model/state.h"

namespace vem {

ExchangeButtons::ExchangeButtons(Env env, TreeCopy& tree, PcList& pc_list, Allocation& allocation)
    : env_(env), tree_(tree), pc_list_(pc_list), allocation_(allocation) {}

void ExchangeButtons::register_handlers(HandlerTable& table) {
  table.add(ctl::Button24Click, [this] { Button24Click(); });
  table.add(ctl::Button25Click, [this] { Button25Click(); });
}

void ExchangeButtons::Button24Click() {
  const FormModel& form = env_.form;
  std::vector<std::string> texts;
  for (int i = 0; i < form.item_count(ctl::ListBox1); ++i)
    if (form.selected(ctl::ListBox1, i)) texts.push_back(form.item(ctl::ListBox1, i));
  // With nothing selected the call is still made, with an empty vector.
  tree_.get_entries(texts, env_.st.pc.Pc_dir);
}

void ExchangeButtons::Button25Click() {
  const FormModel& form = env_.form;
  std::vector<std::string> paths;
  // A zero Pc_sel_count leaves paths empty whatever ListBox2 has selected, and put_files still
  // runs. Position i must mean the same file in ListBox2 and in pc_list_.
  if (env_.st.pc.Pc_sel_count != 0)
    for (int i = 0; i < form.item_count(ctl::ListBox2); ++i)
      if (form.selected(ctl::ListBox2, i)) paths.push_back(pc_list_.path_of(i));
  // ProgressBar2 counts Pc_sel_bytes, the selection's size counted at the last click, as 100 %.
  if (tree_.put_files(paths, Clash::ask, env_.st.pc.Pc_sel_bytes))
    env_.form.set_text(ctl::Label21, free_kb_text(allocation_.free_kib()));
}

}  // namespace vem
