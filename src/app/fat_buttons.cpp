/*
 * Serves DEL and MD: a handler reads the form and calls the operation, and shown_ puts in the
 * window what is reported meanwhile. The free space in Label21 is written from two places, by the
 * DEL handler after a deletion and by listed_again.
 */
#include "app/fat_buttons.h"

#include <string>
#include <vector>

#include "fat/allocation.h"
#include "fat/dir_listing.h"
#include "model/controls.h"
#include "model/form_model.h"
#include "model/handlers.h"
#include "model/outcome.h"
#include "model/ui.h"

namespace vem {

FatButtons::FatButtons(Env env, Deletion& deletion, MakeDir& make_dir, Allocation& allocation)
    : env_(env), deletion_(deletion), make_dir_(make_dir), allocation_(allocation), shown_(env, allocation) {}

void FatButtons::register_handlers(HandlerTable& table) {
  table.add(ctl::Button10Click, [this] { Button10Click(); });
  table.add(ctl::Button11Click, [this] { Button11Click(); });
}

void FatButtons::Button10Click() {
  FormModel& form = env_.form;
  std::vector<std::string> names;
  // Names are gathered before the deletion starts, so positions that shift in ListBox1 later do
  // not matter.
  for (int pos = 0; pos < form.item_count(ctl::ListBox1); ++pos)
    if (form.selected(ctl::ListBox1, pos)) names.push_back(list_item_name(form.item(ctl::ListBox1, pos)));
  // One deleted entry among several names is enough to refresh Label21; with none it keeps its
  // text.
  if (deletion_.delete_entries(names).deleted > 0) form.set_text(ctl::Label21, free_kb_text(allocation_.free_kib()));
}

void FatButtons::Button11Click() { make_dir_.make_dir(env_.form.text(ctl::Edit12)); }

void FatButtons::Shown::message(const Reason& why) { env_.ui.message(why.text()); }

void FatButtons::Shown::listed_again(const ItemReport& item) {
  env_.form.set_text(ctl::Label21, free_kb_text(allocation_.free_kib()));
  // After the re-reading's own texts, so that it stays shown.
  if (item.renamed) env_.form.set_text(ctl::Label1, "Nazwa zmieniona: " + item.stored_as);
}

}  // namespace vem
