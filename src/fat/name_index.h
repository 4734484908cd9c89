#pragma once
// The displayed names of the directory in Dir_buf, gathered as the lookup's pass gathers them,
// so that n lookups of a selection or a copy cost n look-ups of a table rather than n searches
// of Dir_buf. The index keeps the bytes it gathered from and, when Dir_buf or Dir_count have
// changed since, gathers again from the first changed entry only as far as the names can differ.
//
// Szukaj_Plik below leaves the lookup state as the lookup's own search leaves it: Found_idx,
// Found_name, Dir_entry, Ent_first, Ent_attr, Lfn_seen, Lfn_parts, Lfn_filled, Lfn_len,
// Lfn_count, and on a hit Ent_cluster and Ent_size. The long-name slots of Entry_block are
// scratch of the pass: they keep what the index's own pass left, which is read only through
// the bits of Lfn_filled.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fat/dir_search.h"
#include "fat/names.h"
#include "model/env.h"

namespace vem {

class NameIndex {
 public:
  explicit NameIndex(Env env);

  struct Hit {
    std::int32_t index = -1;  // in Dir_buf
    std::string name;         // the composed name (long name or 8.3 form)
    bool is_long = false;
  };
  // The entry the lookup's search finds for `name`; index -1 when none.
  Hit find(std::string_view name);
  // The lookup's Szukaj_Plik through the index.
  std::int32_t Szukaj_Plik(std::string_view name);

 private:
  struct Named {
    std::string caps;  // upper-cased, cut to the comparison length
    std::string name;
    bool is_long;
  };
  // What a search that finds nothing leaves: the state after the last entry it examined.
  struct Miss {
    std::int32_t examined = -1;  // the last entry examined; -1 when none
    std::string name;            // the last composed name
    bool named = false;          // a name has been composed
    std::int32_t lfn_len = 0;
    std::uint8_t lfn_count = 0;
    bool lfn_set = false;  // the last entry examined set Lfn_len and Lfn_count
    std::int32_t seen = 0, parts = 0;
    std::uint8_t filled = 0;
  };

  void refresh();
  // Gathers from entry `from` on, where the pass state is that of a fresh start; stops at the
  // end mark, or after a short entry past `changed_last` that the earlier pass also reached.
  void gather(std::size_t from, std::size_t changed_last, std::size_t old_end);
  void add(std::int32_t index, std::string name, bool is_long);
  void erase(std::int32_t index);

  Env env_;
  Names names_;
  std::vector<std::uint8_t> seen_;  // Dir_buf's entries as gathered
  std::size_t end_ = 0;             // entries the pass examines before its end mark
  std::map<std::int32_t, Named> named_;
  // Entries by their name without padding blanks: the lookup matches only names of the same such
  // form, so only those are compared, in directory order.
  std::unordered_map<std::string, std::set<std::int32_t>> by_form_;
  Miss miss_;
};

}  // namespace vem
