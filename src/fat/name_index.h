#pragma once
// The displayed names of the directory in Dir_buf, gathered in one pass as Szukaj_Plik gathers
// them, so that a selection of n items finds its n entries without n searches of Dir_buf. The
// index answers as Szukaj_Plik would while Dir_buf stays as it was when the index was made.
//
// Reads: Dir_buf, Dir_count. The pass uses the name-gathering state (Entry_block's long-name
// slots, Lfn_seen, Lfn_parts) as every pass does.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fat/names.h"
#include "model/env.h"

namespace vem {

class Lookup;

class NameIndex {
 public:
  explicit NameIndex(Env env);

  struct Hit {
    std::int32_t index = -1;  // in Dir_buf
    std::string name;         // the composed name (long name or 8.3 form)
    bool is_long = false;
  };
  // The entry Szukaj_Plik(name) finds; index -1 when none.
  Hit find(std::string_view name) const;

  // Szukaj_Plik(name) through the index: a hit is published as Szukaj_Plik publishes it
  // (Found_idx, Found_name, Dir_entry, Ent_first, Ent_attr, Ent_cluster, Ent_size, Lfn_len,
  // Lfn_count; the long-name slots of Entry_block aside); a miss, whose lookup state is that of
  // the last entry examined, is left to Szukaj_Plik itself.
  std::int32_t Szukaj_Plik(Lookup& lookup, std::string_view name);

 private:
  struct Named {
    std::int32_t index;
    std::string caps;  // upper-cased, cut to the comparison length
    std::string name;
    bool is_long;
  };

  Env env_;
  Names names_;
  std::vector<Named> named_;
  // Names by their form without padding blanks: every name the lookup takes for a sought name
  // has the same form, so only those are compared, in directory order.
  std::unordered_map<std::string, std::vector<std::size_t>> by_form_;
};

// The displayed-name comparison of Szukaj_Plik on two upper-cased texts cut to the comparison
// length: trailing blanks and dots, and the blanks before the extension dot, do not count.
bool displayed_names_match(const std::string& a, const std::string& b);
// The upper-cased copy of a name, cut to the comparison length, that the comparison takes.
std::string comparison_copy(std::string_view name);

}  // namespace vem
