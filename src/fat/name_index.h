#pragma once
// The displayed names of the directory in Dir_buf, gathered as the lookup's pass gathers them,
// so that n lookups of a selection or a copy cost n look-ups of a table rather than n searches
// of Dir_buf. The index keeps the bytes it gathered from and, when Dir_buf or Dir_count have
// changed since, gathers again from the first changed entry only as far as the names can differ.
// It reads Dir_buf and changes nothing of the shared state.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fat/dir_search.h"
#include "model/env.h"

namespace vem {

class NameIndex {
 public:
  explicit NameIndex(Env env);

  // The entry the lookup's search (Lookup::Szukaj_Plik) finds for `name`: its index (-1 when
  // none), its composed name and the entry's facts. What the pass examined on the way is not kept.
  NameHit find(std::string_view name);

 private:
  struct Named {
    std::string caps;  // upper-cased, cut to the comparison length
    std::string name;
    bool is_long;
  };

  void refresh();
  // Gathers from entry `from` on, where the pass state is that of a fresh start; stops at the
  // end mark, or after a short entry past `changed_last` that the earlier pass also reached.
  void gather(std::size_t from, std::size_t changed_last, std::size_t old_end);
  void add(std::int32_t index, std::string name, bool is_long);
  void erase(std::int32_t index);

  Env env_;
  std::vector<std::uint8_t> seen_;  // Dir_buf's entries as gathered
  std::size_t end_ = 0;             // entries the pass examines before its end mark
  std::map<std::int32_t, Named> named_;
  // Entries by their name without padding blanks: the lookup matches only names of the same such
  // form, so only those are compared, in directory order.
  std::unordered_map<std::string, std::set<std::int32_t>> by_form_;
};

}  // namespace vem
