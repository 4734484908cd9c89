#include "fat/navigation.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "base/bytes.h"
#include "fat/directory.h"
#include "fat/lookup.h"
#include "fat/name_index.h"
#include "fat/volume.h"
#include "model/controls.h"
#include "model/form_model.h"
#include "model/handlers.h"
#include "model/outcome.h"
#include "model/state.h"
#include "records/dir_entries.h"

namespace vem {
namespace {

constexpr std::string_view kList = ctl::ListBox1;
constexpr char kRootName[] = " R O O T ";
constexpr char kParentName[] = "..      .   ";

}  // namespace

Navigation::Navigation(Env env, SectorTransfers& sectors, Directory& directory, Lookup& lookup)
    : env_(env), sectors_(sectors), directory_(directory), lookup_(lookup) {}

void Navigation::register_handlers(HandlerTable& table) {
  table.add(ctl::ListBox1Click, [this] { ListBox1Click(); });
}

void Navigation::ListBox1Click() {
  State& st = env_.st;
  FormModel& form = env_.form;
  NavState& nav = st.nav;
  nav.Rec_sel_count = 0;
  const auto focused = static_cast<std::uint16_t>(form.item_index(kList));  // none: 65535
  form.set_text(ctl::Label11, std::to_string(focused));
  const std::string text = form.item(kList, form.item_index(kList));
  form.set_text(ctl::Label12, text);
  st.pc.Item_name = list_item_name(text);
  // A name that is no longer found is no directory.
  const NameHit hit = lookup_.Szukaj_Plik(st.pc.Item_name);
  NameHit last = hit;
  if (hit.directory()) {
    if (nav.Dir_click == 0) {
      nav.Dir_click = 2;
    } else {
      enter_directory(st.pc.Item_name, hit.cluster);
    }
  } else {
    if (nav.Dir_click != 0) --nav.Dir_click;
    last = count_selection();
  }
  form.set_text(ctl::Label14, std::to_string(nav.Rec_sel_count) + "/ " + std::to_string(nav.Rec_sel_kib) + " kB");
  if (!hit.directory() && !read_first_cluster(last)) return;
  st.Txt_buf[0] = 0;
}

bool Navigation::enter(const std::string& name) {
  State& st = env_.st;
  st.pc.Item_name = name;
  const NameHit hit = lookup_.Szukaj_Plik(name);
  if (!hit.directory()) {
    failure_ = Reason(hit.found() ? Why::not_a_directory : Why::not_found);
    return false;
  }
  return enter_directory(name, hit.cluster);
}

bool Navigation::enter_entry(const DirItem& item, const std::string& name) {
  State& st = env_.st;
  DirState& d = st.dir;
  st.pc.Item_name = name;
  failure_ = Reason(Why::not_found);
  if (item.slot < 0) return false;
  const std::uint8_t* e = item.entry.data();
  std::memcpy(st.Entry_block.data() + kDirEntryAt, e, kEntry);
  d.Ent_first = static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<std::int8_t>(e[dir_entry::name])));
  d.Ent_attr = e[dir_entry::attr];
  if (d.Ent_attr != kAttrDir) {
    failure_ = Reason(Why::not_a_directory);
    return false;
  }
  return enter_directory(name, ld16(e + dir_entry::cluster));
}

bool Navigation::enter_directory(const std::string& name, std::uint16_t cluster) {
  State& st = env_.st;
  FormModel& form = env_.form;
  NavState& nav = st.nav;
  bool read = false;
  const bool up = name == kParentName;
  const bool no_dir = cluster == 0 && !up;
  if (no_dir) {
    // Only the ".." of a first-level directory leads to the root by cluster 0; any other entry
    // of cluster 0 names no directory, and what is written into it would land in the root.
    const Reason why(Why::dir_cluster_zero);
    form.set_text(ctl::Label1, why.text());
    env_.outcome.fail(why);
  } else if (cluster != 0) {
    // Entered by its name, the directory's ".." must name the one it is listed in.
    st.dir.Up_of = up ? kNoWayIn : cluster - 2u;
    st.dir.Up_cluster = st.dir.In_subdir == 1 ? (st.dir.Clus_list[0] & 0xFFFF) + 2 : 0;
    // In_subdir and the names change only when the read brought the directory in.
    if ((read = directory_.Read_dot_DIR(static_cast<std::uint16_t>(cluster - 2)))) {
      st.dir.In_subdir = 1;
      if (!up) {
        nav.Cur_path.set(nav.Cur_dir.view());
        nav.Cur_dir.set(name);  // cut to what Cur_dir holds
      } else {
        nav.Cur_dir.set(nav.Cur_path.view());
      }
      form.set_text(ctl::Edit12, nav.Cur_dir.view());
    }
  } else if ((read = directory_.Read_root_DIR())) {
    st.dir.In_subdir = 0;
    form.set_text(ctl::Edit12, kRootName);
  }
  nav.Rec_sel_count = 0;
  nav.Rec_sel_kib = 0;
  nav.Dir_click = 0;
  form.set_text(ctl::Label3, std::to_string(lookup_.Szukaj_Pliki()));
  failure_ = read ? Reason() : no_dir ? Reason(Why::dir_cluster_zero) : directory_.failure();
  return read;
}

NameHit Navigation::count_selection() {
  State& st = env_.st;
  FormModel& form = env_.form;
  NavState& nav = st.nav;
  nav.Rec_sel_kib = 0;
  const auto count = static_cast<std::uint16_t>(form.item_count(kList));
  // One pass over the directory for the whole selection. The last lookup is then made again by
  // a search of Dir_buf, which leaves the state of its pass as a search per item leaves it.
  NameIndex index(env_);
  std::string last = st.pc.Item_name;
  for (int i = 0; i < count; ++i) {
    if (!form.selected(kList, i)) continue;
    ++nav.Rec_sel_count;
    st.pc.Item_name = list_item_name(form.item(kList, i));
    last = st.pc.Item_name;
    const NameHit hit = index.find(st.pc.Item_name);
    if (!hit.found()) continue;
    // Sizes of a damaged directory may add up past 32 bits: the sum stops at the top.
    const std::uint64_t sum = std::uint64_t{nav.Rec_sel_kib} + hit.size / 1024;
    nav.Rec_sel_kib =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
  }
  return lookup_.Szukaj_Plik(last);
}

// Reads the first cluster of the entry the lookup found, so that the sector fields show where
// the file starts. False after a failed read.
bool Navigation::read_first_cluster(const NameHit& hit) {
  State& st = env_.st;
  const bool printable = hit.first_byte >= 0x20 && hit.first_byte <= 0x7E;
  if (!volume_usable(st) || !hit.found() || !printable || hit.attr == kAttrDir || !in_volume(st, hit.cluster) ||
      hit.cluster > 0xFFF7)
    return true;
  const std::uint32_t first = cluster_lba(st, hit.cluster);
  return read_checked(st, sectors_, first, first + st.vol.Sec_per_clus - 1).ok();
}

}  // namespace vem
